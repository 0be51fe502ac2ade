// The "-g allxml" report: an image's properties read from its headers.
#pragma once

#include "PropertyList.h"

#include <optional>
#include <string>

namespace sips {

// The properties of the image at path, read from the file's headers without decoding pixels;
// nullopt with a message for a missing file or one that is no image. Always present:
// "format", "pixelWidth", "pixelHeight", "hasAlpha", "samplesPerPixel", "bitsPerSample",
// "space", "dpiWidth", "dpiHeight"; "orientation" when the file records one, "make" and "model"
// when a JPEG's EXIF holds them.
[[nodiscard]] std::optional<Properties> imageProperties(const std::string& path, std::string& message);

}  // namespace sips
