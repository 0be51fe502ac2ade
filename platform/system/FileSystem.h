// File-system queries and changes on single items and trees, for the path operations above.
// Paths are texts; none of these expands "~" (see Paths.h).
#pragma once

#include "brenvo/Export.h"

#include "platform/system/Status.h"

#include <QDateTime>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace platform BRENVO_EXPORT {

// What is at a path, as far as it can be told.
enum class ItemKind {
    Missing,     // nothing there (ENOENT, ENOTDIR), or a link whose target is missing
    Folder,
    File,        // a regular file
    Other,       // a device, a pipe, a socket; with lstat also a symbolic link
    Unreadable,  // cannot be looked at, so whether anything is there is unknown: a folder on the
                 // way that may not be searched (EACCES), a loop of links (ELOOP), a name too
                 // long, an I/O error
};

// The kind of the item at path, a final symbolic link followed (stat). An empty path, or one
// that holds a NUL, is Missing.
[[nodiscard]] ItemKind itemKind(const QString& path);

// The kind of the item at path itself, a final symbolic link not followed (lstat).
[[nodiscard]] ItemKind itemKindNoFollow(const QString& path);

// True for the kinds of an item that is there: Folder, File, Other.
[[nodiscard]] constexpr bool isPresent(ItemKind kind)
{
    return kind == ItemKind::Folder || kind == ItemKind::File || kind == ItemKind::Other;
}

// True when path names a regular file (a final link followed) that this process may execute.
[[nodiscard]] bool isExecutableFile(const QString& path);

// What lstat and the user and group databases tell of one item.
struct ItemAttributes {
    quint64 size = 0;             // in bytes; a link's own size, the length of its target text
    QDateTime modificationDate;   // the last change of the content
    QDateTime creationDate;  // the birth time where the file system records one, else invalid
    uid_t ownerId = 0;       // the owning user's id
    gid_t groupId = 0;       // the owning group's id
    QString ownerName;       // empty when the id has no user-database entry
    QString groupName;       // empty when the id has no group-database entry
    mode_t permissions = 0;  // the permission bits, 07777
    QString type;            // "NSFileTypeRegular", "NSFileTypeDirectory", "NSFileTypeSymbolicLink", ...
    quint64 linkCount = 0;     // the number of hard links
    quint64 deviceNumber = 0;  // the file system's device (st_dev)
    quint64 inodeNumber = 0;   // the item's inode on that device
};

// The attributes of the item at path itself (lstat): for a symbolic link, those of the link.
[[nodiscard]] std::optional<ItemAttributes> itemAttributes(const QString& path);

// The size of the item at path itself (lstat): for a symbolic link, the link's own size.
[[nodiscard]] std::optional<quint64> itemSizeNoFollow(const QString& path);

// The absolute path with every link, "." and ".." resolved (realpath); nullopt when an element of
// the path is missing or cannot be read.
[[nodiscard]] std::optional<QString> resolvedPath(const QString& path);

// The running program's current folder, its bytes carried as Paths.h describes (getcwd), so a
// name that is not valid UTF-8 survives; nullopt when it cannot be told (removed meanwhile).
[[nodiscard]] std::optional<QString> currentFolder();

// Removes a folder only when it is empty.
[[nodiscard]] Status removeEmptyFolder(const QString& path);

// Creates the folder and every missing parent. Succeeds when the folder exists afterwards,
// also when it was already there.
[[nodiscard]] Status createFolderWithParents(const QString& path);

// Removes the item at path with everything below it. A symbolic link is removed, never followed.
[[nodiscard]] Status removeTree(const QString& path);

}  // namespace platform
