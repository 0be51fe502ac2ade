// Operations on a path text, the subject: existence and kind, attributes and size, the hidden-name
// test, and creation and removal of folders.
//
// Expanded subjects: isFolderPath, isFilePath, isFolderOrFilePath and fileAttributes expand a
// leading "~" or "~user" first (an unknown user leaves the text as it is); a relative path is
// taken from the current folder. Absolute-only subjects: createFolder and deleteFileOrFolder act
// only on a subject that begins with "/", used as it stands, and give false at once otherwise.
// None of them throws; failures are false, a null map or 0.
#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace BrenvoPath {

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

// The attribute set every new folder and file is created with: "NSFileModificationDate" now,
// "NSFileOwnerAccountName" "owner", "NSFileGroupOwnerAccountName" "group". It is handed over
// with each creation but not applied: those are placeholder names, not accounts of this system.
[[nodiscard]] QVariantMap newItemAttributes();

// Creates the folder and every missing parent. True when the folder exists after the call,
// also when it existed before; false for a relative subject or a parent that is a file.
[[nodiscard]] bool createFolder(const QString& subject);

// Removes the item with everything it contains; a link is removed, never followed.
// False for a relative or "~" subject and for a subject that names nothing.
[[nodiscard]] bool deleteFileOrFolder(const QString& subject);

}  // namespace BrenvoPath

// Windows-safe names. Eight characters cannot stand in a Windows file or folder name, and each
// has a full-width look-alike, replaced in this order: U+0022 by U+201D (a right double quotation
// mark, not the full-width quotation mark), U+00A5 by U+FFE5, ":" by U+FF0F (a full-width solidus,
// not the full-width colon), "?" by U+FF1F, "*" by U+FF0A, "<" by U+FF1C, ">" by U+FF1E, "|" by
// U+FF5C. The separator "/", the backslash, control characters and trailing dots or blanks are
// not among them, so a converted path keeps its separators.
namespace BrenvoPath {

// True when the subject holds at least one of the eight characters; false for a null subject.
[[nodiscard]] bool isInNGCharForWindowsPath(const QString& subject);

// The subject with each of the eight characters replaced by its look-alike: "a:b" gives "a／b".
// A null subject gives a null text.
[[nodiscard]] QString convertToWindowsPath(const QString& subject);

}  // namespace BrenvoPath
