// What the script commands do to the system: shell command lines, URLs, the image tool and the
// Trash. Each throws ScriptError when it fails, for the evaluator to end the run with.
#pragma once

#include <QString>

namespace platform::script {

// Runs the line with "/bin/sh -c" and gives its standard output exactly as written. A non-zero
// exit status, an end by a signal, a shell that cannot start and output that is not UTF-8 are
// errors; standard error is read but plays no part when the command succeeds.
[[nodiscard]] QString doShellScript(const QString& commandLine);

// Hands the URL to the desktop's handler, `xdg-open URL`, or `gio open URL` where PATH has no
// xdg-open, and returns without waiting for it. An empty URL and a handler that cannot be
// started are errors.
void openLocation(const QString& url);

// Throws unless path names a regular file that can be opened for reading.
void checkImageFile(const QString& path);

// The image's format as the project's image tool reports it (`-g allxml PATH`): "jpeg", "png",
// ... Throws when the tool cannot read the file as an image.
[[nodiscard]] QString imageFormat(const QString& path);

// Writes the image at source, its longer side longerSide pixels, at destination with the
// project's image tool: `-s formatOptions high -Z N SOURCE --out DESTINATION`. The tool keeps the
// source's format, so a JPEG file comes only from a JPEG source.
void saveScaledImage(const QString& source, qint64 longerSide, const QString& destination);

// Moves the item at path to the Trash (platform::moveToTrash); path must be absolute.
void moveItemToTrash(const QString& path);

}  // namespace platform::script
