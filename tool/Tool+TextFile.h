// Whole text files written and read in a caller-chosen encoding.
//
// Paths are used as they stand: no "~" expansion, and no folder is made for a file; a path
// holding U+0000 is refused rather than cut short at it. The encoding is the platform's
// string-encoding number (4 is UTF-8); platform/system/TextEncoding.h lists the numbers this build
// supports and the Japanese mapping it uses. Writing is lossy: a character the encoding cannot
// represent is written as "?". An unsupported number makes every write false and every read
// null. Nothing throws and nothing shows an alert.
#pragma once

#include "brenvo/Export.h"

#include <QString>
#include <QVariantMap>

namespace Tool BRENVO_EXPORT {

// The attribute set of a new text file: "NSFileModificationDate" now, "NSFileOwnerAccountName"
// "owner", "NSFileGroupOwnerAccountName" "group", built afresh on each call. Those are placeholder
// names, not accounts of this system, and nothing applies them: a file that createTextFileWithPath
// makes belongs to the running program's user and group.
[[nodiscard]] QVariantMap basicFileAttributes();

// Creates the file holding text in encoding, replacing the content of a file already there.
// False when the file cannot be made (missing folder, no permission, a folder at the path, a
// named pipe that nobody reads, a full disk). A failure loses nothing: a file already there keeps
// its old content (it is replaced whole, keeping its permissions, owner and links, once the new
// bytes are written) and a half-written new file is removed. Only a file that cannot be replaced
// whole (another user's, one with several names, one in a folder that takes no new entries) is
// written in place, where a failure part-way leaves it cut short. Logs nothing.
bool createTextFileWithPath(const QString& path, const QString& text, quint64 encoding);

// Adds text at the end of the file; creates the file as createTextFileWithPath does when nothing
// is at the path. False without a log line when the item there cannot be opened for writing (a
// folder, no permission, a named pipe that nobody reads); false with the log line
// "書き込みエラー発生！！！" when writing fails (a full disk), the bytes written before the
// failure staying in the file. An empty text writes nothing and gives true. Added to a file that is not empty, UTF-16 (10) and UTF-32 leave out
// their byte-order mark (a second one would read back as a stray U+FEFF) and keep the machine's
// order, the one that creating the file wrote.
bool appendTextFileWithPath(const QString& path, const QString& text, quint64 encoding);

// Replaces the file's content by text: writes from the start and then cuts the file off after
// the new bytes, so "0123456789" overwritten with "abcd" holds "abcd" (and with "" is empty).
// Missing file, unwritable item and failed write as for appendTextFileWithPath.
bool overWriteTextFileWithPath(const QString& path, const QString& text, quint64 encoding);

// The whole file decoded in encoding; null when it cannot be read (missing, a folder) or its
// bytes are not valid in the encoding. An empty file gives an empty text, not null, and so does
// a named pipe that nobody writes to, instead of waiting for a writer.
[[nodiscard]] QString readTextFileWithPath(const QString& path, quint64 encoding);

// readTextFileWithPath in UTF-8 (4). A byte-order mark is kept as U+FEFF.
[[nodiscard]] QString readUTF8TextFileWithPath(const QString& path);

}  // namespace Tool
