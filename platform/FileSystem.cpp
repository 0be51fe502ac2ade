// File-system queries and changes on single items and trees, over POSIX and std::filesystem.
#include "platform/FileSystem.h"

#include "platform/Paths.h"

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

namespace platform {
namespace {

// Answers questions about single items and creates or removes folders and trees. Paths pass
// isUsablePath before a system call sees them. The queries report failure as Missing, false or an
// empty optional, without the reason, while the changes return a Status with the error code. Small
// helpers turn raw modes, ids and timestamps into the values that the queries hand out. Nothing is
// remembered between calls, so an answer can be out of date by the time a caller acts on it.
ItemKind kindOfMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return ItemKind::Folder;
    if (S_ISREG(mode))
        return ItemKind::File;
    return ItemKind::Other;
}

// Unlike kindOfMode, this tells links and devices apart; itemAttributes does not follow links, so
// a link's own mode can arrive here.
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
    // A named pipe ends up here, as it has no name of its own above.
    return QStringLiteral("NSFileTypeUnknown");
}

QString userName(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // An id without an entry gives 0 and a null found, so both are tested. An entry too big for
    // the buffer fails with ERANGE and also gives an empty name.
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    // pw_name points into buffer, so the text is copied out before the buffer goes.
    return QString::fromLocal8Bit(found->pw_name);
}

QString groupName(gid_t gid)
{
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    return QString::fromLocal8Bit(found->gr_name);
}

QDateTime fromTimespec(const struct statx_timestamp& stamp)
{
    // Anything below a millisecond is dropped: 1 s and 500,900,000 ns give 1500. The nanoseconds
    // count forward even before the epoch, so -1 s and 500,000,000 ns give -500.
    return QDateTime::fromMSecsSinceEpoch(stamp.tv_sec * 1000 + stamp.tv_nsec / 1000000);
}

}  // namespace

ItemKind itemKind(const QString& path)
{
    struct stat info{};
    // stat follows links, so a dangling link is Missing, and so is an item behind a folder that
    // may not be searched.
    if (!isUsablePath(path) || ::stat(toNativePath(path).constData(), &info) != 0)
        return ItemKind::Missing;
    return kindOfMode(info.st_mode);
}

ItemKind itemKindNoFollow(const QString& path)
{
    struct stat info{};
    // lstat looks at the link itself, so a link is Other here, dangling or not.
    if (!isUsablePath(path) || ::lstat(toNativePath(path).constData(), &info) != 0)
        return ItemKind::Missing;
    return kindOfMode(info.st_mode);
}

bool isExecutableFile(const QString& path)
{
    // The kind is tested too because X_OK on a folder means that it may be searched. access goes
    // by the real user id, not the effective one.
    return itemKind(path) == ItemKind::File && ::access(toNativePath(path).constData(), X_OK) == 0;
}

std::optional<quint64> itemSizeNoFollow(const QString& path)
{
    struct stat info{};
    if (!isUsablePath(path) || ::lstat(toNativePath(path).constData(), &info) != 0)
        return std::nullopt;
    // For a link this is the length of the target path it stores, not the size of the file it
    // leads to.
    return static_cast<quint64>(info.st_size);
}

std::optional<ItemAttributes> itemAttributes(const QString& path)
{
    if (!isUsablePath(path))
        return std::nullopt;
    struct statx info{};
    if (::statx(AT_FDCWD, toNativePath(path).constData(), AT_SYMLINK_NOFOLLOW,
                STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return std::nullopt;
    ItemAttributes attributes;
    attributes.size = info.stx_size;
    attributes.modificationDate = fromTimespec(info.stx_mtime);
    // Not every file system records a birth time; the mask tells whether the field was filled, and
    // otherwise creationDate keeps its initial value.
    if (info.stx_mask & STATX_BTIME)
        attributes.creationDate = fromTimespec(info.stx_btime);
    attributes.ownerId = info.stx_uid;
    attributes.groupId = info.stx_gid;
    attributes.ownerName = userName(info.stx_uid);
    attributes.groupName = groupName(info.stx_gid);
    // Drops the file type and keeps the permissions with the set-user-id, set-group-id and sticky
    // bits: 0100644 becomes 0644.
    attributes.permissions = info.stx_mode & 07777;
    attributes.type = typeName(info.stx_mode);
    attributes.linkCount = info.stx_nlink;
    // Widened before the shift, which would otherwise exceed 32 bits. Major 8 and minor 1 give
    // 34359738369.
    attributes.deviceNumber = (quint64{info.stx_dev_major} << 32) | info.stx_dev_minor;
    attributes.inodeNumber = info.stx_ino;
    return attributes;
}

std::optional<QString> resolvedPath(const QString& path)
{
    if (!isUsablePath(path))
        return std::nullopt;
    char resolved[PATH_MAX];
    // realpath needs every component to exist, so a path that is yet to be created has no result.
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
    // rmdir refuses a folder that still has entries, and also a link to a folder, so neither is
    // lost here.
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
    // The error can be clear although no folder is there now, for instance when another process
    // has just removed it; EEXIST then keeps the failure from carrying code 0.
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
    // A link is removed itself, not what it leads to, and a path that does not exist is no error.
    // A failure part-way leaves the entries removed so far gone.
    std::filesystem::remove_all(native, error);
    if (error)
        return Status::failure(error.value(),
                               QStringLiteral("removeTree(%1): %2").arg(path, QString::fromStdString(error.message())));
    return Status::success();
}

}  // namespace platform
