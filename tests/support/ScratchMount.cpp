// The tests' own small file systems.
#include "support/ScratchMount.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

namespace testsupport {

ScratchMount::ScratchMount(const QString& folder, const char* options, const char* type)
    : native_(QFile::encodeName(folder))
{
    QDir().mkpath(folder);
    // The source names no device: a name that looks like one could make a library that sorts mounts
    // by their source (GIO's Trash does) take this one for a system mount.
    mounted_ = ::mount("brenvo-test", native_.constData(), type, MS_NOSUID | MS_NODEV, options) == 0;
    if (!mounted_)
        reason_ = "cannot mount a " + std::string(type) + " here (" + std::string(std::strerror(errno)) +
                  "); needs root and mount rights";
}

ScratchMount::~ScratchMount()
{
    if (mounted_)
        ::umount2(native_.constData(), MNT_DETACH);
}

bool ScratchMount::makeReadOnly() const
{
    return ::mount(nullptr, native_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace testsupport
