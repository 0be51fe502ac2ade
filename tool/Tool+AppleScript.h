// Running script source and three ready-made scripts: a shell command line, a URL, and an
// image scaled into a JPEG file. The scripts run in the library's own interpreter
// (platform/script/Script.h), which describes the language.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace Tool BRENVO_EXPORT {

// Runs the source and gives its result's text form: "7" for "3 + 4", "2.5" for "5 / 2", the
// text itself for a text. Null when the source does not parse, when the script stops with an
// error, and when its result has no text form (a last statement such as `open location`).
// Nothing is logged; there is no time limit.
[[nodiscard]] QString appleScriptWithString(const QString& source);

// Runs `do shell script "LINE"` and gives appleScriptWithString's result unchanged: the command's
// standard output exactly as written, or null when it exits with a non-zero status. The line is
// put into the literal as it is, so its double quotes and backslashes must come escaped with a
// backslash (\" and \\).
[[nodiscard]] QString asShellWithString(const QString& line);

// Runs `open location "URL"`, which hands the URL to xdg-open (or gio open) without waiting.
// True when the script ran to its end without an error. The URL is put into the literal as it
// is (the caller escapes \" and \\); a URL holding a double quote that no backslash escapes
// would end the literal and let the rest run as script, so it gives false and runs nothing.
[[nodiscard]] bool asOpenUrl(const QString& url);

// Scales the image at path so that its longer side is size pixels, proportions kept, and saves it
// as JPEG at saveFilePath, through a tell block to "Image Events" in which both paths are escaped,
// so any path (quotes, backslashes, line feeds) is named exactly. The project's image tool does
// the work and keeps the source's format, so the source must be a JPEG image. True when the
// script ran to its end without an error: false for a missing, unreadable or non-JPEG source, a
// size below 1, a failing image tool. Nothing checks that saveFilePath differs from path.
[[nodiscard]] bool asImageFileResizeWithOrgFilerPath(const QString& path, const QString& saveFilePath, int size);

}  // namespace Tool
