// Turning and mirroring a stored image into its upright form.
#include "Orientation.h"

#include <cstring>

namespace sips {

// Builds the upright image by visiting its pixels in row order and fetching each from its place in
// the stored one. Both buffers are tightly packed, without row padding. For a stored image 3 wide
// and 2 high with orientation 6, the result is 2 wide and 3 high, and its pixel (0, 0) comes from
// stored (0, 1), the bottom left.
std::vector<std::uint8_t> uprightPixels(const std::vector<std::uint8_t>& stored, int width, int height, int channels,
                                        int orientation)
{
    if (orientation < 2 || orientation > 8)
        return stored;
    const int uprightWidth = swapsSides(orientation) ? height : width;
    const int uprightHeight = swapsSides(orientation) ? width : height;
    std::vector<std::uint8_t> upright(stored.size());
    const auto pixel = static_cast<std::size_t>(channels);
    for (int y = 0; y < uprightHeight; ++y) {
        for (int x = 0; x < uprightWidth; ++x) {
            // Where the upright pixel (x, y) lies in the stored image.
            int sx = x;
            int sy = y;
            switch (orientation) {
            case 2: sx = width - 1 - x; break;
            case 3: sx = width - 1 - x; sy = height - 1 - y; break;
            case 4: sy = height - 1 - y; break;
            case 5: sx = y; sy = x; break;
            case 6: sx = y; sy = height - 1 - x; break;
            case 7: sx = width - 1 - y; sy = height - 1 - x; break;
            case 8: sx = width - 1 - y; sy = x; break;
            default: break;
            }
            // The two offsets use different row lengths, uprightWidth for the target and width for
            // the source; they differ once the sides are swapped.
            std::memcpy(upright.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(uprightWidth) + static_cast<std::size_t>(x)) * pixel,
                        stored.data() + (static_cast<std::size_t>(sy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(sx)) * pixel,
                        pixel);
        }
    }
    return upright;
}

}  // namespace sips
