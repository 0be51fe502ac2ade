// Scaling an image file so that its longer side has a given length.
#pragma once

#include <cstddef>
#include <string>

namespace sips {

struct ResizeRequest {
    std::string source;
    std::string target;
    int quality = 80;     // 0 to 100, for the lossy formats
    int longerSide = 0;   // 1 to 65535
};

// The size of the scaled image: the longer side becomes longerSide, the other keeps the
// proportions, rounded to the nearest pixel and never below 1.
struct ScaledSize {
    int width;
    int height;
};
[[nodiscard]] ScaledSize scaledSize(int width, int height, int longerSide);

// The longest side libjpeg writes (its JPEG_MAX_DIMENSION), below the 65535 a JPEG header
// could hold: a JPEG result beyond it is refused before anything is written.
inline constexpr int maximumJpegSide = 65500;

// The most a scaled result that must be held whole may take in memory: the JPEG result that must
// be turned, and every result of the Qt path.
inline constexpr std::size_t maximumHeldBytes = std::size_t{1} << 30;

// Writes the scaled image to request.target in the source's format; message says what failed.
// JPEG goes through libjpeg, everything else Qt reads through Qt's reader and writer.
[[nodiscard]] bool resizeImage(const ResizeRequest& request, std::string& message);

// The two paths behind resizeImage, for a source already open.
class SourceFile;
[[nodiscard]] bool resizeJpeg(const SourceFile& source, const ResizeRequest& request, std::string& message);
[[nodiscard]] bool resizeWithQt(const SourceFile& source, const ResizeRequest& request, std::string& message);

}  // namespace sips
