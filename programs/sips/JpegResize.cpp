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

// The source's saved blocks, to be written into the result, and the orientation they give.
struct SourceMarkers {
    std::vector<SavedMarker> markers;
    int orientation = 1;
};

// The first EXIF block is the image's, as -g reports it; a later one's orientation is not
// applied. Every block's tag is reset all the same, so none says to turn the result again.
SourceMarkers readMarkers(const jpeg_decompress_struct& info)
{
    SourceMarkers source;
    std::optional<int> orientationFound;
    for (jpeg_saved_marker_ptr saved = info.marker_list; saved != nullptr; saved = saved->next) {
        source.markers.push_back({saved->marker, std::vector<std::uint8_t>(saved->data, saved->data + saved->data_length)});
        SavedMarker& added = source.markers.back();
        if (isExif(added)) {
            if (!orientationFound)
                orientationFound = readExif(added.data.data(), added.data.size()).orientation.value_or(1);
            resetOrientation(added.data);
        }
    }
    source.orientation = orientationFound.value_or(1);
    // Only the EXIF orientation is applied; where it was, an XMP copy of it must not stay behind.
    if (source.orientation >= 2 && source.orientation <= 8) {
        for (SavedMarker& saved : source.markers) {
            if (saved.marker == JPEG_APP0 + 1 && isXmp(saved.data))
                resetXmpOrientation(saved.data);
        }
    }
    return source;
}

// The result's sides: upright as it is written, and as stored, which the filter works on (the
// turn comes after, on the small result).
struct OutputSides {
    ScaledSize upright;
    int width = 0;
    int height = 0;
};

std::optional<OutputSides> outputSides(const jpeg_decompress_struct& info, int orientation,
                                       const ResizeRequest& request, std::string& message)
{
    const int storedWidth = static_cast<int>(info.image_width);
    const int storedHeight = static_cast<int>(info.image_height);
    const bool sideways = swapsSides(orientation);
    OutputSides sides;
    sides.upright = scaledSize(sideways ? storedHeight : storedWidth, sideways ? storedWidth : storedHeight,
                               request.longerSide);
    if (sides.upright.width > maximumJpegSide || sides.upright.height > maximumJpegSide) {
        message = request.source + ": a JPEG is at most " + std::to_string(maximumJpegSide) +
                  " pixels on a side (libjpeg's limit), and -Z " + std::to_string(request.longerSide) +
                  " would make it " + std::to_string(sides.upright.width) + " by " + std::to_string(sides.upright.height);
        return std::nullopt;
    }
    sides.width = sideways ? sides.upright.height : sides.upright.width;
    sides.height = sideways ? sides.upright.width : sides.upright.height;
    return sides;
}

struct PixelLayout {
    J_COLOR_SPACE space = JCS_RGB;
    int channels = 3;
};

// Grey stays grey and CMYK stays CMYK; everything else is decoded as RGB.
PixelLayout decodedLayout(const jpeg_decompress_struct& info)
{
    if (info.jpeg_color_space == JCS_GRAYSCALE)
        return {JCS_GRAYSCALE, 1};
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        return {JCS_CMYK, 4};
    return {};
}

// Starts the encoder with the source's density and writes its saved blocks.
bool startOutput(JpegWriter& writer, const jpeg_decompress_struct& info, const OutputSides& sides,
                 const PixelLayout& layout, int quality, const std::vector<SavedMarker>& markers)
{
    JpegOutputSettings settings;
    settings.width = sides.upright.width;
    settings.height = sides.upright.height;
    settings.channels = layout.channels;
    settings.space = layout.space;
    settings.quality = quality;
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
    return written;
}

// Which side of the pipeline from decoder to filter stopped it, if either did.
enum class PipelineEnd { Finished, DecodeFailed, FilterFailed };

// The filter (and, for upright images, the encoder) runs on a thread of its own, taking the rows
// in batches while this thread decodes the next ones.
PipelineEnd decodeIntoFilter(JpegReader& reader, LanczosResampler& resampler, std::size_t inRowBytes)
{
    jpeg_decompress_struct& info = reader.info();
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
    if (!decoded)
        return PipelineEnd::DecodeFailed;
    return filterFailed ? PipelineEnd::FilterFailed : PipelineEnd::Finished;
}

// Orientations 1 and 2 keep the row order, so rows go straight to the encoder; the others need
// the whole (target-sized) result before it can be turned.
bool streamsRows(int orientation)
{
    return orientation <= 2 || orientation > 8;
}

// Where the filter's rows go: to the encoder as they come (mirrored for orientation 2), or held
// whole and written turned upright once the last has come.
class ResultRows {
public:
    ResultRows(JpegWriter& writer, const OutputSides& sides, int channels, int orientation)
        : writer_(writer), sides_(sides), channels_(static_cast<std::size_t>(channels)), orientation_(orientation),
          rowBytes_(static_cast<std::size_t>(sides.width) * channels_)
    {
        // Reserved here, so the filter thread never allocates (and never throws) while it appends.
        if (!streamsRows(orientation))
            held_.reserve(rowBytes_ * static_cast<std::size_t>(sides.height));
        else if (orientation == 2)
            mirrored_.resize(rowBytes_);
    }

    // Takes the next row in stored order; false when the encoder refused it.
    bool take(const std::uint8_t* row)
    {
        if (!streamsRows(orientation_)) {
            held_.insert(held_.end(), row, row + rowBytes_);
            return true;
        }
        if (orientation_ == 2) {
            const int width = sides_.width;
            for (int x = 0; x < width; ++x)
                std::memcpy(mirrored_.data() + static_cast<std::size_t>(width - 1 - x) * channels_,
                            row + static_cast<std::size_t>(x) * channels_, channels_);
            row = mirrored_.data();
        }
        return writer_.writeRow(row);
    }

    // Writes the held result turned upright; nothing when the rows went out as they came.
    bool writeHeld()
    {
        if (streamsRows(orientation_))
            return true;
        const std::vector<std::uint8_t> turned =
            uprightPixels(held_, sides_.width, sides_.height, static_cast<int>(channels_), orientation_);
        const std::size_t uprightRowBytes = static_cast<std::size_t>(sides_.upright.width) * channels_;
        bool written = true;
        for (int y = 0; y < sides_.upright.height && written; ++y)
            written = writer_.writeRow(turned.data() + uprightRowBytes * static_cast<std::size_t>(y));
        return written;
    }

private:
    JpegWriter& writer_;
    OutputSides sides_;
    std::size_t channels_;
    int orientation_;
    std::size_t rowBytes_;
    std::vector<std::uint8_t> held_;
    std::vector<std::uint8_t> mirrored_;
};

}  // namespace

bool resizeJpeg(const SourceFile& source, const ResizeRequest& request, std::string& message)
{
    const auto sourceFailure = [&](const JpegReader& reader) {
        message = request.source + ": " + reader.error();
        return false;
    };
    const auto targetFailure = [&](const JpegWriter& writer) {
        message = request.target + ": " + writer.error();
        return false;
    };
    JpegReader reader(source.stream(), FailOnDamage::Yes);
    if (!reader.readHeader())
        return sourceFailure(reader);
    jpeg_decompress_struct& info = reader.info();
    const SourceMarkers markers = readMarkers(info);
    const int orientation = markers.orientation;
    const std::optional<OutputSides> sides = outputSides(info, orientation, request, message);
    if (!sides)
        return false;
    const PixelLayout layout = decodedLayout(info);
    const int scale = decodeScale(static_cast<int>(info.image_width), static_cast<int>(info.image_height),
                                  sides->width, sides->height);
    if (!reader.start(scale, layout.space))
        return sourceFailure(reader);
    const int decodedWidth = static_cast<int>(info.output_width);
    const int decodedHeight = static_cast<int>(info.output_height);

    const std::size_t heldBytes = static_cast<std::size_t>(sides->width) * static_cast<std::size_t>(layout.channels) *
                                  static_cast<std::size_t>(sides->height);
    if (!streamsRows(orientation) && heldBytes > maximumHeldBytes) {
        message = request.source + ": a turned image of " + std::to_string(sides->upright.width) + " by " +
                  std::to_string(sides->upright.height) + " pixels is too large to hold for turning";
        return false;
    }

    std::optional<TargetFile> target = TargetFile::create(request.target, message);
    if (!target)
        return false;
    JpegWriter writer(target->stream());
    if (!startOutput(writer, info, *sides, layout, request.quality, markers.markers))
        return targetFailure(writer);

    ResultRows rows(writer, *sides, layout.channels, orientation);
    LanczosResampler resampler(decodedWidth, decodedHeight, sides->width, sides->height, layout.channels,
                               [&rows](const std::uint8_t* row) { return rows.take(row); });
    const std::size_t inRowBytes = static_cast<std::size_t>(decodedWidth) * static_cast<std::size_t>(layout.channels);
    switch (decodeIntoFilter(reader, resampler, inRowBytes)) {
        case PipelineEnd::DecodeFailed:
            return sourceFailure(reader);
        case PipelineEnd::FilterFailed:
            return targetFailure(writer);
        case PipelineEnd::Finished:
            break;
    }
    if (!reader.finish())
        return sourceFailure(reader);
    if (!rows.writeHeld() || !writer.finish())
        return targetFailure(writer);
    return target->commit(message);
}

}  // namespace sips
