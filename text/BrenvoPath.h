// Operations on a path text, the subject: existence and kind, attributes and size, the hidden-name
// test, and creation, removal and trashing of files and folders.
//
// Expanded subjects: isFolderPath, isFilePath, isFolderOrFilePath and fileAttributes expand a
// leading "~" or "~user" first (an unknown user leaves the text as it is); a relative path is
// taken from the current folder. Absolute-only subjects: createFolder, deleteFileOrFolder and
// moveTrashFileOrFolder act only on a subject that begins with "/", used as it stands, and give
// false at once otherwise.
// A subject holding U+0000 names nothing, since no path can hold it: it is never cut short to
// the path before it. None of them throws; failures are false, a null map or 0.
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

// Creates the folder and every missing parent. True when the folder exists after the call,
// also when it existed before; false for a relative subject or a parent that is a file. The
// folders made belong to the running program's user and group (or the group of a set-group-id
// parent, as the system has it), with the permissions 0777 less the umask.
[[nodiscard]] bool createFolder(const QString& subject);

// Removes the item with everything it contains; a link is removed, never followed.
// False for a relative or "~" subject and for a subject that names nothing.
[[nodiscard]] bool deleteFileOrFolder(const QString& subject);

// Moves the item to the Trash with a three-line script to the "Finder", the subject escaped in
// it, run by the library's interpreter: on the home file system into $XDG_DATA_HOME/Trash, on
// another into that file system's own ".Trash-UID", with a ".trashinfo" naming the original
// path. True when the script ran without an error. False, with the item left where it is, for a
// relative subject, a missing item, an item already inside a Trash and one whose file system has
// no writable Trash (read-only, or tmpfs, which GIO does not trash on). An item of a name the
// Trash holds already is kept under a new name beside it.
[[nodiscard]] bool moveTrashFileOrFolder(const QString& subject);

}  // namespace BrenvoPath

// Folder scanning. The recursive scans (fileCount, fileCountToLimit, isFileCountOver,
// allFilesSize, allFilePathString, allFilePathArray) look at every depth below the subject and
// count a qualifying file: an entry that isFilePath accepts (a final link followed, so a link to
// a file counts and a dangling link does not) whose own name does not begin with ".". Every folder
// is entered, hidden ones too; links to folders are not followed. A leading "~" is expanded for
// the walk, while the paths handed back keep the subject as written: "~/Pictures" gives
// "~/Pictures/a.jpg". The order is the file system's; nothing is sorted. A subject that is not a
// folder, or cannot be read, gives 0, an empty text or an empty list; a null subject gives 0,
// false, null (texts and directoryContents) or an empty list.
#include <QStringList>

namespace BrenvoPath {

// The number of qualifying files at any depth below the subject; 0 when it is not a folder.
[[nodiscard]] qint64 fileCount(const QString& subject);

// The number of qualifying files, but never more than limit + 1: the walk stops as soon as that
// many are counted. A negative limit gives 0 without looking at anything.
[[nodiscard]] qint64 fileCountToLimit(const QString& subject, qint64 limit);

// True when the subject holds more than limit qualifying files, counting no more than limit + 1
// of them. Always true for a negative limit, even for a missing subject.
[[nodiscard]] bool isFileCountOver(const QString& subject, qint64 limit);

// The sum of fileSize over the qualifying files (a link's own size, not its target's). For a
// subject that is not a folder, fileSize of the subject itself, hidden name or not.
[[nodiscard]] quint64 allFilesSize(const QString& subject);

// The full paths of the qualifying files, the subject and the path below it joined with one "/":
// one a line, with no line feed after the last, "" when there are none. A name that holds a line
// feed spreads over two lines; allFilePathArray keeps such names whole.
[[nodiscard]] QString allFilePathString(const QString& subject);
[[nodiscard]] QStringList allFilePathArray(const QString& subject);

// Name tests on the text alone, the suffix compared in lower case: "IMG_1.JPG", "b.JpEg" and
// ".jpg" pass hasSuffixJpeg, "c.jpe" and "d.jpg.txt" do not. The is-forms also reject a hidden
// last component, so ".jpg" fails isJpegFile, while a folder named "pictures.jpg" passes.
[[nodiscard]] bool hasSuffixJpeg(const QString& subject);
[[nodiscard]] bool isJpegFile(const QString& subject);
[[nodiscard]] bool hasSuffixZip(const QString& subject);
[[nodiscard]] bool isZipFile(const QString& subject);

// The names directly inside the subject, hidden ones included, in the file system's order; null
// when it cannot be listed (missing, not a folder, not readable). Unlike the recursive scans,
// the listings take the subject as written and do not expand "~".
[[nodiscard]] std::optional<QStringList> directoryContents(const QString& subject);

// The names directly inside the subject that pass isJpegFile or isZipFile, in the order of
// directoryContents, as full paths or (directoryZipFileString) bare names, one a line with no
// final line feed. Sub-folders are matched by name and not entered. An unlistable subject gives
// "" or an empty list, never null.
[[nodiscard]] QString directoryJpegPathString(const QString& subject);
[[nodiscard]] QStringList directoryJpegPathArray(const QString& subject);
[[nodiscard]] QString directoryZipPathString(const QString& subject);
[[nodiscard]] QString directoryZipFileString(const QString& subject);
[[nodiscard]] QStringList directoryZipPathArray(const QString& subject);

// The sum of fileSize over the elements that isFilePath accepts; folders and missing paths add
// nothing, and hidden names are not skipped.
[[nodiscard]] quint64 allFilesSize(const QStringList& subject);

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

// Image properties, read by the project's image tool (the program "sips", found with
// platform::standInProgram), started directly with "-g", "allxml" and the subject unchanged: no
// "~" expansion and no shell, so blanks, quotes and a leading "-" reach it as they are. The tool's
// standard error is the running program's own.
namespace BrenvoPath {

// Every property the tool reports, typed as its property list says ("pixelWidth" and
// "pixelHeight" as qint64, "dpiWidth" as double, "hasAlpha" as bool, "format" as QString, ...).
// Null for a null subject (the tool is not run), when the tool exits with a status other than 0
// (a missing file, one that is no image) or prints bytes that are not UTF-8; these log nothing.
// A tool that cannot be started, or output that is not a property list with a dictionary at its
// top, logs "imageFilePropertys Exception!!!" and gives null.
[[nodiscard]] std::optional<QVariantMap> imageFilePropertys(const QString& subject);

// The smaller of "pixelHeight" and "pixelWidth" (each read as an int: a number's integer part,
// a text's leading integer); 0 when the properties are null or either key is missing. The
// values' signs are not checked.
[[nodiscard]] int narrowWidthOfImageFile(const QString& subject);

}  // namespace BrenvoPath
