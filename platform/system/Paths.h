// Path texts: "~" expansion, joining and the last component, by the rules the library's
// operations promise. These look at the text only; none of them touches the file system
// except expandTilde, which asks the user database for "~user".
#pragma once

#include "brenvo/Export.h"

#include <QByteArray>
#include <QString>

namespace platform BRENVO_EXPORT {

// The current user's home folder: $HOME when it is set and not empty, else the user database's
// entry for the real user id.
[[nodiscard]] QString homeFolder();

// Expands a leading "~" (the current user's home) or "~user" (that user's home).
//   "~" -> "/home/me", "~/a" -> "/home/me/a", "~bob/a" -> "/home/bob/a".
// Anything else, including "~nosuchuser/a", "" and "a/~", comes back unchanged. A trailing "/"
// of the home folder is not doubled: with HOME="/" the text "~/a" gives "/a".
[[nodiscard]] QString expandTilde(const QString& path);

// Joins a component onto a path with exactly one "/" between them, ignoring a trailing "/" of
// the path and a leading "/" of the component: ("/a/", "b") -> "/a/b", ("", "b") -> "b",
// ("/", "b") -> "/b". A trailing "/" of the result is dropped, except for "/" itself.
[[nodiscard]] QString joinPath(const QString& path, const QString& component);

// The text after the last "/", a trailing "/" ignored: "/a/b/" -> "b", "/" -> "/", "b" -> "b",
// "" -> "".
[[nodiscard]] QString lastPathComponent(const QString& path);

// False for a text that no path can be: an empty one, or one holding U+0000, which a system call
// would take as the end of the path and so act on a shorter one ("/data\0/x" would name "/data").
// Every call that hands a path to the file system checks this first.
[[nodiscard]] bool isUsablePath(const QString& path);

// The bytes the file system sees for a path text, and the text for bytes it reports. Names are
// UTF-8; a byte that is not valid UTF-8 is carried as the lone surrogate U+DC00 + byte, so a name
// the file system reports always names the same item when handed back, whatever its bytes.
[[nodiscard]] QByteArray toNativePath(const QString& path);
[[nodiscard]] QString fromNativePath(const QByteArray& bytes);

}  // namespace platform
