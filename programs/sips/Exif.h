// The few EXIF fields the image tool reads from a JPEG's APP1 block: the orientation, the
// camera's make and model, and the place of the orientation value so it can be reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sips {

struct ExifFields {
    std::optional<int> orientation;  // 1 to 8 as stored; absent when the block has none
    std::string make;                // empty when absent
    std::string model;
    // Offset of the orientation's two value bytes inside the block, for resetOrientation.
    std::optional<std::size_t> orientationOffset;
    bool bigEndian = false;
};

// Reads IFD0 of an APP1 block ("Exif\0\0" followed by a TIFF header). Anything malformed gives
// the fields found before it; offsets pointing outside the block are ignored, never followed.
[[nodiscard]] ExifFields readExif(const std::uint8_t* block, std::size_t size);

// Sets the orientation value in the block to 1 (upright) in place, leaving every other byte as
// it is. Does nothing when the block holds no orientation.
void resetOrientation(std::vector<std::uint8_t>& block);

}  // namespace sips
