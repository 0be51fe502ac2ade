// The tests' tmpfs mounts.
#include "support/ScratchMount.h"

#include <QFile>

#include <sys/mount.h>

namespace testsupport {

ScratchMount::ScratchMount(const QString& folder, const char* options) : native_(QFile::encodeName(folder))
{
    mounted_ = ::mount("tmpfs", native_.constData(), "tmpfs", 0, options) == 0;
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
