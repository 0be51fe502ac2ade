// Operations on a path text, the subject: existence and kind, attributes and size, the hidden-name
// test, and creation and removal of files and folders. This header also brings in the other
// topics of BrenvoPath: folder scans (BrenvoPath+Scan.h), the Trash (BrenvoPath+Trash.h),
// Windows-safe names (BrenvoPath+Windows.h) and image properties (BrenvoPath+Image.h).
//
// Expanded subjects: isFolderPath, isFilePath, isFolderOrFilePath and fileAttributes expand a
// leading "~" or "~user" first (an unknown user leaves the text as it is); a relative path is
// taken from the current folder. Absolute-only subjects: createFolder, deleteFileOrFolder and
// moveTrashFileOrFolder (BrenvoPath+Trash.h) act only on a subject that begins with "/", used as
// it stands, and give false at once otherwise.
// A subject holding U+0000 names nothing, since no path can hold it: it is never cut short to
// the path before it. None of them throws; failures are false, a null map or 0.
#pragma once

#include "brenvo/Export.h"

#include "files/BrenvoPath+Image.h"
#include "files/BrenvoPath+Scan.h"
#include "files/BrenvoPath+Trash.h"
#include "files/BrenvoPath+Windows.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace BrenvoPath BRENVO_EXPORT {

// True when the subject names an existing folder; a final link to a folder counts.
[[nodiscard]] bool isFolderPath(const QString& subject);

// True when the subject names an existing item that is not a folder (a file, a device, a pipe);
// a final link is followed, so a link to a file counts and a dangling link does not.
[[nodiscard]] bool isFilePath(const QString& subject);

// True when the subject names any existing item, a final link followed.
[[nodiscard]] bool isFolderOrFilePath(const QString& subject);

// The attributes of an item that isFilePath accepts, describing a final link itself rather than
// its target; null for a folder, a missing item or an item that cannot be read. Keys:
// "NSFileSize", "NSFileModificationDate", "NSFileCreationDate" (where recorded),
// "NSFileOwnerAccountName", "NSFileGroupOwnerAccountName", "NSFileOwnerAccountID",
// "NSFileGroupOwnerAccountID", "NSFilePosixPermissions", "NSFileType", "NSFileReferenceCount",
// "NSFileSystemNumber", "NSFileSystemFileNumber".
[[nodiscard]] std::optional<QVariantMap> fileAttributes(const QString& subject);

// "NSFileSize" of fileAttributes: for a link, the link's own size. 0 when there are no attributes.
[[nodiscard]] quint64 fileSize(const QString& subject);

// True when the last component begins with ".": "/a/.b", "/a/.b/", ".b". False for "", "/a/b.c".
[[nodiscard]] bool hasPrefixPeriod(const QString& subject);

// Creates the folder and every missing parent. True when the folder exists after the call,
// also when it existed before; false for a relative subject or a parent that is a file. The
// folders made belong to the running program's user and group (or the group of a set-group-id
// parent, as the system has it), with the permissions 0777 less the umask.
[[nodiscard]] bool createFolder(const QString& subject);

// Removes the item with everything it contains; a link is removed, never followed.
// False for a relative or "~" subject and for a subject that names nothing.
[[nodiscard]] bool deleteFileOrFolder(const QString& subject);

}  // namespace BrenvoPath
