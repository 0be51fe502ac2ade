// File-system queries and changes on single items and trees, over POSIX and std::filesystem.
#include "platform/system/FileSystem.h"

#include "platform/system/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform BRENVO_EXPORT {
namespace {

ItemKind kindOfMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return ItemKind::Folder;
    if (S_ISREG(mode))
        return ItemKind::File;
    return ItemKind::Other;
}

QString typeName(mode_t mode)
{
    if (S_ISREG(mode))
        return QStringLiteral("NSFileTypeRegular");
    if (S_ISDIR(mode))
        return QStringLiteral("NSFileTypeDirectory");
    if (S_ISLNK(mode))
        return QStringLiteral("NSFileTypeSymbolicLink");
    if (S_ISCHR(mode))
        return QStringLiteral("NSFileTypeCharacterSpecial");
    if (S_ISBLK(mode))
        return QStringLiteral("NSFileTypeBlockSpecial");
    if (S_ISSOCK(mode))
        return QStringLiteral("NSFileTypeSocket");
    return QStringLiteral("NSFileTypeUnknown");
}

// The name of the entry for id in the user or group database (getpwuid_r, getgrgid_r); empty
// when there is none.
template <typename Entry, typename Id, typename Lookup>
QString databaseName(Id id, Lookup lookup, char* Entry::*name)
{
    std::vector<char> buffer(16384);
    Entry entry{};
    Entry* found = nullptr;
    if (lookup(id, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    return QString::fromLocal8Bit(found->*name);
}

QString userName(uid_t uid)
{
    return databaseName(uid, ::getpwuid_r, &passwd::pw_name);
}

QString groupName(gid_t gid)
{
    return databaseName(gid, ::getgrgid_r, &group::gr_name);
}

QDateTime fromTimespec(const struct statx_timestamp& stamp)
{
    return QDateTime::fromMSecsSinceEpoch(stamp.tv_sec * 1000 + stamp.tv_nsec / 1000000);
}

enum class FinalLink { Followed, NotFollowed };

// What the file system says of the item at path: error is 0 and info filled, or error is the
// errno of the failed look-up (ENOENT for an empty path or one that holds a NUL).
struct PathStatus {
    int error = 0;
    struct statx info{};
};

// The one look-up behind the kind, size and attribute queries. The birth time is asked for as
// well: a file system that keeps none just leaves it out of the answer, at no extra cost.
PathStatus statPath(const QString& path, FinalLink finalLink)
{
    PathStatus status;
    if (!isUsablePath(path)) {
        status.error = ENOENT;
        return status;
    }
    const int flags = finalLink == FinalLink::NotFollowed ? AT_SYMLINK_NOFOLLOW : 0;
    if (::statx(AT_FDCWD, toNativePath(path).constData(), flags, STATX_BASIC_STATS | STATX_BTIME, &status.info) != 0)
        status.error = errno;
    return status;
}

ItemKind kindOf(const PathStatus& status)
{
    if (status.error == 0)
        return kindOfMode(status.info.stx_mode);
    // ENOTDIR: a file where the path needs a folder, so nothing can be below it.
    return status.error == ENOENT || status.error == ENOTDIR ? ItemKind::Missing : ItemKind::Unreadable;
}

}  // namespace

ItemKind itemKind(const QString& path)
{
    return kindOf(statPath(path, FinalLink::Followed));
}

ItemKind itemKindNoFollow(const QString& path)
{
    return kindOf(statPath(path, FinalLink::NotFollowed));
}

bool isExecutableFile(const QString& path)
{
    return itemKind(path) == ItemKind::File && ::access(toNativePath(path).constData(), X_OK) == 0;
}

std::optional<quint64> itemSizeNoFollow(const QString& path)
{
    const PathStatus status = statPath(path, FinalLink::NotFollowed);
    if (status.error != 0)
        return std::nullopt;
    return status.info.stx_size;
}

std::optional<ItemAttributes> itemAttributes(const QString& path)
{
    const PathStatus status = statPath(path, FinalLink::NotFollowed);
    if (status.error != 0)
        return std::nullopt;
    const struct statx& info = status.info;
    ItemAttributes attributes;
    attributes.size = info.stx_size;
    attributes.modificationDate = fromTimespec(info.stx_mtime);
    if (info.stx_mask & STATX_BTIME)
        attributes.creationDate = fromTimespec(info.stx_btime);
    attributes.ownerId = info.stx_uid;
    attributes.groupId = info.stx_gid;
    attributes.ownerName = userName(info.stx_uid);
    attributes.groupName = groupName(info.stx_gid);
    attributes.permissions = info.stx_mode & 07777;
    attributes.type = typeName(info.stx_mode);
    attributes.linkCount = info.stx_nlink;
    attributes.deviceNumber = (quint64{info.stx_dev_major} << 32) | info.stx_dev_minor;
    attributes.inodeNumber = info.stx_ino;
    return attributes;
}

std::optional<QString> resolvedPath(const QString& path)
{
    if (!isUsablePath(path))
        return std::nullopt;
    char resolved[PATH_MAX];
    if (::realpath(toNativePath(path).constData(), resolved) == nullptr)
        return std::nullopt;
    return fromNativePath(QByteArray(resolved));
}

std::optional<QString> currentFolder()
{
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error)
        return std::nullopt;
    return fromNativePath(QByteArray::fromStdString(current.native()));
}

Status removeEmptyFolder(const QString& path)
{
    if (!isUsablePath(path))
        return Status::failure(EINVAL, QStringLiteral("removeEmptyFolder: an empty path or one that holds a NUL"));
    if (::rmdir(toNativePath(path).constData()) != 0)
        return errnoStatus("rmdir", path);
    return Status::success();
}

Status createFolderWithParents(const QString& path)
{
    if (!isUsablePath(path))
        return Status::failure(ENOENT, QStringLiteral("createFolderWithParents: empty path, or a NUL in it"));
    std::error_code error;
    const std::filesystem::path native(toNativePath(path).toStdString());
    std::filesystem::create_directories(native, error);
    // create_directories also fails when a racing creator got there first; what counts is the result.
    if (itemKind(path) == ItemKind::Folder)
        return Status::success();
    return Status::failure(error ? error.value() : EEXIST,
                           QStringLiteral("createFolderWithParents(%1): %2")
                               .arg(path, QString::fromStdString(error ? error.message() : std::string("not a folder"))));
}

Status removeTree(const QString& path)
{
    if (!isUsablePath(path))
        return Status::failure(ENOENT, QStringLiteral("removeTree: empty path, or a NUL in it"));
    std::error_code error;
    const std::filesystem::path native(toNativePath(path).toStdString());
    std::filesystem::remove_all(native, error);
    if (error)
        return Status::failure(error.value(),
                               QStringLiteral("removeTree(%1): %2").arg(path, QString::fromStdString(error.message())));
    return Status::success();
}

}  // namespace platform
