// The JPEG path of resizing: libjpeg decodes at the smallest DCT scale that still leaves twice
// the target size, the Lanczos filter takes the rows as they come, and libjpeg encodes the result
// with the source's EXIF and XMP blocks (their orientation reset, as the pixels are turned
// upright) and its ICC profile.
#include "Resize.h"

#include "Exif.h"
#include "Files.h"
#include "JpegCodec.h"
#include "Lanczos.h"
#include "Orientation.h"
#include "RowBatches.h"
#include "Xmp.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace sips {
namespace {

struct SavedMarker {
    int marker;
    std::vector<std::uint8_t> data;
};

constexpr int rowBatch = 16;
constexpr int batchCount = 4;

bool isExif(const SavedMarker& saved)
{
    return saved.marker == JPEG_APP0 + 1 && saved.data.size() >= 6 && std::memcmp(saved.data.data(), "Exif\0\0", 6) == 0;
}

int scaledLength(int length, int eighths)
{
    return static_cast<int>((static_cast<long long>(length) * eighths + 7) / 8);
}

// The smallest scale, in eighths, at which the decoded image is still at least twice the output
// in both directions; 8 (no scaling) when even that is not reached.
int decodeScale(int width, int height, int outWidth, int outHeight)
{
    for (int eighths = 1; eighths < 8; ++eighths) {
        if (scaledLength(width, eighths) >= 2 * outWidth && scaledLength(height, eighths) >= 2 * outHeight)
            return eighths;
    }
    return 8;
}

}  // namespace

bool resizeJpeg(const SourceFile& source, const ResizeRequest& request, std::string& message)
{
    JpegReader reader(source.stream(), true);
    if (!reader.readHeader()) {
        message = request.source + ": " + reader.error();
        return false;
    }
    jpeg_decompress_struct& info = reader.info();

    // The first EXIF block is the image's, as -g reports it; a later one's orientation is not
    // applied. Every block's tag is reset all the same, so none says to turn the result again.
    std::vector<SavedMarker> markers;
    std::optional<int> orientationFound;
    for (jpeg_saved_marker_ptr saved = info.marker_list; saved != nullptr; saved = saved->next) {
        markers.push_back({saved->marker, std::vector<std::uint8_t>(saved->data, saved->data + saved->data_length)});
        if (isExif(markers.back())) {
            if (!orientationFound)
                orientationFound = readExif(markers.back().data.data(), markers.back().data.size()).orientation.value_or(1);
            resetOrientation(markers.back().data);
        }
    }
    const int orientation = orientationFound.value_or(1);
    // Only the EXIF orientation is applied; where it was, an XMP copy of it must not stay behind.
    if (orientation >= 2 && orientation <= 8) {
        for (SavedMarker& saved : markers) {
            if (saved.marker == JPEG_APP0 + 1 && isXmp(saved.data))
                resetXmpOrientation(saved.data);
        }
    }

    const int storedWidth = static_cast<int>(info.image_width);
    const int storedHeight = static_cast<int>(info.image_height);
    const bool sideways = swapsSides(orientation);
    const ScaledSize upright = scaledSize(sideways ? storedHeight : storedWidth, sideways ? storedWidth : storedHeight,
                                          request.longerSide);
    if (upright.width > maximumJpegSide || upright.height > maximumJpegSide) {
        message = request.source + ": a JPEG is at most " + std::to_string(maximumJpegSide) +
                  " pixels on a side (libjpeg's limit), and -Z " + std::to_string(request.longerSide) +
                  " would make it " + std::to_string(upright.width) + " by " + std::to_string(upright.height);
        return false;
    }
    // The filter works on the image as stored; the turn comes after, on the small result.
    const int outWidth = sideways ? upright.height : upright.width;
    const int outHeight = sideways ? upright.width : upright.height;

    J_COLOR_SPACE space = JCS_RGB;
    int channels = 3;
    if (info.jpeg_color_space == JCS_GRAYSCALE) {
        space = JCS_GRAYSCALE;
        channels = 1;
    } else if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        space = JCS_CMYK;
        channels = 4;
    }
    if (!reader.start(decodeScale(storedWidth, storedHeight, outWidth, outHeight), space)) {
        message = request.source + ": " + reader.error();
        return false;
    }
    const int decodedWidth = static_cast<int>(info.output_width);
    const int decodedHeight = static_cast<int>(info.output_height);

    // Orientations 1 and 2 keep the row order, so rows go straight to the encoder; the others
    // need the whole (target-sized) result before it can be turned.
    const bool streamed = orientation <= 2 || orientation > 8;
    const std::size_t outRowBytes = static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(channels);
    if (!streamed && outRowBytes * static_cast<std::size_t>(outHeight) > maximumHeldBytes) {
        message = request.source + ": a turned image of " + std::to_string(upright.width) + " by " +
                  std::to_string(upright.height) + " pixels is too large to hold for turning";
        return false;
    }

    std::optional<TargetFile> target = TargetFile::create(request.target, message);
    if (!target)
        return false;
    JpegWriter writer(target->stream());
    JpegOutputSettings settings;
    settings.width = upright.width;
    settings.height = upright.height;
    settings.channels = channels;
    settings.space = space;
    settings.quality = request.quality;
    if (info.saw_JFIF_marker) {
        settings.densityUnit = info.density_unit;
        settings.densityX = std::max<int>(1, info.X_density);
        settings.densityY = std::max<int>(1, info.Y_density);
    }
    bool written = writer.start(settings);
    for (const SavedMarker& saved : markers) {
        if (written)
            written = writer.writeMarker(saved.marker, saved.data.data(), static_cast<unsigned>(saved.data.size()));
    }
    if (!written) {
        message = request.target + ": " + writer.error();
        return false;
    }

    // Reserved here, so the filter thread never allocates (and never throws) while it appends.
    std::vector<std::uint8_t> held;
    if (!streamed)
        held.reserve(outRowBytes * static_cast<std::size_t>(outHeight));
    std::vector<std::uint8_t> mirrored(outRowBytes);
    LanczosResampler resampler(decodedWidth, decodedHeight, outWidth, outHeight, channels, [&](const std::uint8_t* row) {
        if (!streamed) {
            held.insert(held.end(), row, row + outRowBytes);
            return true;
        }
        if (orientation == 2) {
            for (int x = 0; x < outWidth; ++x)
                std::memcpy(mirrored.data() + static_cast<std::size_t>(outWidth - 1 - x) * static_cast<std::size_t>(channels),
                            row + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels), static_cast<std::size_t>(channels));
            row = mirrored.data();
        }
        return writer.writeRow(row);
    });

    // The filter (and, for upright images, the encoder) runs on a thread of its own, taking the
    // rows in batches while this thread decodes the next ones.
    const std::size_t inRowBytes = static_cast<std::size_t>(decodedWidth) * static_cast<std::size_t>(channels);
    RowBatches batches(inRowBytes, rowBatch, batchCount);
    bool filterFailed = false;
    std::thread filter([&] {
        while (RowBatch* batch = batches.takeFull()) {
            for (int index = 0; index < batch->count && !filterFailed; ++index)
                filterFailed = !resampler.pushRow(batch->rows[static_cast<std::size_t>(index)]);
            batches.giveBack(batch);
            if (filterFailed)
                batches.cancel();
        }
    });
    bool decoded = true;
    while (decoded && info.output_scanline < info.output_height) {
        RowBatch* batch = batches.takeEmpty();
        if (batch == nullptr)
            break;
        decoded = reader.readRows(batch->rows.data(), rowBatch, batch->count);
        batches.publish(batch);
    }
    if (decoded)
        batches.finish();
    else
        batches.cancel();
    filter.join();
    if (!decoded) {
        message = request.source + ": " + reader.error();
        return false;
    }
    if (filterFailed) {
        message = request.target + ": " + writer.error();
        return false;
    }
    if (!reader.finish()) {
        message = request.source + ": " + reader.error();
        return false;
    }
    if (!streamed) {
        const std::vector<std::uint8_t> turned = uprightPixels(held, outWidth, outHeight, channels, orientation);
        const std::size_t uprightRowBytes = static_cast<std::size_t>(upright.width) * static_cast<std::size_t>(channels);
        for (int y = 0; y < upright.height && written; ++y)
            written = writer.writeRow(turned.data() + uprightRowBytes * static_cast<std::size_t>(y));
    }
    if (!written || !writer.finish()) {
        message = request.target + ": " + writer.error();
        return false;
    }
    return target->commit(message);
}

}  // namespace sips
