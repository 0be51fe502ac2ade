// Folder scanning. The recursive scans (fileCount, fileCountToLimit, isFileCountOver,
// allFilesSize, allFilePathString, allFilePathArray) look at every depth below the subject and
// count a qualifying file: an entry that isFilePath accepts (a final link followed, so a link to
// a file counts and a dangling link does not) whose own name does not begin with ".". Every folder
// is entered, hidden ones too; links to folders are not followed. A leading "~" is expanded for
// the walk, while the paths handed back keep the subject as written: "~/Pictures" gives
// "~/Pictures/a.jpg". The order is the file system's; nothing is sorted. A subject that is not a
// folder, or cannot be read, gives 0, an empty text or an empty list; a null subject gives 0,
// false, null (texts and directoryContents) or an empty list.
#pragma once

#include "brenvo/Export.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace BrenvoPath BRENVO_EXPORT {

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
