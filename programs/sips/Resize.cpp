// Choosing the resize path by the file's first bytes, and the scaled size they share.
#include "Resize.h"

#include "Files.h"

#include <algorithm>
#include <cmath>

namespace sips {

// Opens the source once, looks at its first three bytes, and hands the open file to the libjpeg
// path or the Qt path, so the file name plays no part in choosing the format.
ScaledSize scaledSize(int width, int height, int longerSide)
{
    if (width >= height) {
        // The product is taken in double, as 65535 times 65535 would overflow an int; 4000 by 3000
        // at 1000 gives 750.
        const double other = std::round(static_cast<double>(height) * longerSide / width);
        return {longerSide, std::clamp(static_cast<int>(other), 1, longerSide)};
    }
    const double other = std::round(static_cast<double>(width) * longerSide / height);
    return {std::clamp(static_cast<int>(other), 1, longerSide), longerSide};
}

bool resizeImage(const ResizeRequest& request, std::string& message)
{
    std::optional<SourceFile> source = SourceFile::open(request.source, message);
    if (!source)
        return false;
    const std::string head = source->head(3);
    if (head == "\xFF\xD8\xFF")
        return resizeJpeg(*source, request, message);
    return resizeWithQt(*source, request, message);
}

}  // namespace sips
