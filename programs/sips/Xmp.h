// The orientation an XMP block may repeat from EXIF, reset along with it once the pixels are
// turned upright, so no viewer turns them a second time.
#pragma once

#include <cstdint>
#include <vector>

namespace sips {

// True for an APP1 block that holds XMP ("http://ns.adobe.com/xap/1.0/" and a NUL first).
[[nodiscard]] bool isXmp(const std::vector<std::uint8_t>& block);

// Sets every tiff:Orientation value in the block, written as an attribute (tiff:Orientation="6")
// or as an element (<tiff:Orientation>6</tiff:Orientation>), to 1. The values are one digit, so
// the block keeps its length and every other byte.
void resetXmpOrientation(std::vector<std::uint8_t>& block);

}  // namespace sips
