// The eight EXIF orientations applied to a finished image held in memory.
#pragma once

#include <cstdint>
#include <vector>

namespace sips {

// True for the orientations that turn the image on its side (5 to 8), which swap width and height.
[[nodiscard]] constexpr bool swapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// The upright image of pixels stored width by height with the given orientation (1 to 8; any
// other value counts as 1). The result is height by width for swapsSides(orientation).
[[nodiscard]] std::vector<std::uint8_t> uprightPixels(const std::vector<std::uint8_t>& stored, int width, int height,
                                                      int channels, int orientation);

}  // namespace sips
