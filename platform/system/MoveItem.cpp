// Moving one item with renameat2, so that an existing destination is never replaced.
#include "platform/system/MoveItem.h"

#include "platform/system/Paths.h"

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

namespace platform BRENVO_EXPORT {

Status moveItem(const QString& from, const QString& to)
{
    if (!isUsablePath(from) || !isUsablePath(to))
        return Status::failure(EINVAL, QStringLiteral("moveItem: an empty path or one that holds a NUL"));
    const QByteArray source = toNativePath(from);
    const QByteArray destination = toNativePath(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, destination.constData(), RENAME_NOREPLACE) == 0)
        return Status::success();
    if (errno != EINVAL && errno != ENOSYS)
        return errnoStatus("renameat2", from);
    // A file system without RENAME_NOREPLACE: check, then rename. The gap between the two is
    // acceptable for the private folders this is used with.
    struct stat existing{};
    if (::lstat(destination.constData(), &existing) == 0)
        return Status::failure(EEXIST, QStringLiteral("moveItem(%1): %2 exists").arg(from, to));
    if (::rename(source.constData(), destination.constData()) != 0)
        return errnoStatus("rename", from);
    return Status::success();
}

Status replaceItem(const QString& from, const QString& to)
{
    if (!isUsablePath(from) || !isUsablePath(to))
        return Status::failure(EINVAL, QStringLiteral("replaceItem: an empty path or one that holds a NUL"));
    const QByteArray destination = toNativePath(to);
    struct stat existing{};
    if (::lstat(destination.constData(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return Status::failure(EISDIR, QStringLiteral("replaceItem(%1): %2 is a folder").arg(from, to));
    if (::rename(toNativePath(from).constData(), destination.constData()) != 0)
        return errnoStatus("rename", from);
    return Status::success();
}

}  // namespace platform
