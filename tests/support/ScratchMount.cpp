// The tests' tmpfs mounts.
#include "support/ScratchMount.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

namespace testsupport {

ScratchMount::ScratchMount(const QString& folder, const char* options) : native_(QFile::encodeName(folder))
{
    QDir().mkpath(folder);
    mounted_ = ::mount("tmpfs", native_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
    if (!mounted_)
        reason_ = "cannot mount a tmpfs here (" + std::string(std::strerror(errno)) + "); needs root and mount rights";
}

ScratchMount::~ScratchMount()
{
    if (mounted_)
        ::umount2(native_.constData(), MNT_DETACH);
}

bool ScratchMount::makeReadOnly() const
{
    return ::mount("tmpfs", native_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace testsupport
