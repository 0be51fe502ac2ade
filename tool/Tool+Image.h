// JPEG resizing with the project's image tool ("sips", found with platform::standInProgram),
// started directly with an argument list: no shell, no working folder, and the tool's standard
// input, output and error are the running program's own. Every form gives true only when the
// tool ran and exited with status 0; failures log at most one line, beginning with the
// operation's signature text and a fixed number where the line has one.
#pragma once

#include "brenvo/Export.h"

#include <QString>

namespace Tool BRENVO_EXPORT {

// The target length of the image's longer side, in pixels. Not range-checked: 0 or a negative
// number is handed to the tool, which refuses it.
struct ResizeWidePix {
    int pixels;  // the longer side's length
};

// The target length of the image's shorter side, in pixels.
struct ResizeNarrowPix {
    int pixels;  // the shorter side's length
};

// Runs the tool with "-s", "formatOptions", compressQuality, "-Z", the length in decimal, path,
// "--out", resizePath. Before that: a null path or resizePath logs "...(55) ParaNG"; the two
// paths equal as texts (no normalisation: "a//b" and "a/b" differ) log
// "...(52) ParaNG path==resizePath"; a null compressQuality, or a tool that cannot be started,
// logs "...(48) Exception!!!". The image is scaled also when it is smaller than the target.
[[nodiscard]] bool jpegFileResizeWithPath(const QString& path, const QString& resizePath, ResizeWidePix resizeWidePix,
                                          const QString& compressQuality);

// Reads the size with BrenvoPath::imageFilePropertys and hands the longer-side length on to the
// form above: the longer side times (resizeNarrowPix / shorter side), in double precision,
// truncated toward zero and clamped to the int range (3000 by 2500 with 720 gives 863, since
// 720 / 2500 is just below 0.288). Null properties log "Image info NG --- PATH" (a null path
// written "(null)"); a missing "pixelHeight" or "pixelWidth" logs
// "Image info NG (NoData pixelHeight or pixelWidth)--- PATH"; a side below 1 logs
// "...(90) sizeNG ( pixelHeight=H pixelWidth=W) --- PATH". The null and equal path checks are
// made afterwards, by the longer-side form.
[[nodiscard]] bool jpegFileResizeWithPath(const QString& path, const QString& resizePath,
                                          ResizeNarrowPix resizeNarrowPix, const QString& compressQuality);

// The two forms above with the quality "high".
[[nodiscard]] bool jpegFileResizeWithPath(const QString& path, const QString& resizePath, ResizeWidePix resizeWidePix);
[[nodiscard]] bool jpegFileResizeWithPath(const QString& path, const QString& resizePath, ResizeNarrowPix resizeNarrowPix);

}  // namespace Tool
