// Properties of a JPEG from libjpeg's header reading, of anything else from Qt's reader.
#include "Properties.h"

#include "Exif.h"
#include "Files.h"
#include "JpegCodec.h"
#include "QtImage.h"

#include <cstring>

namespace sips {
namespace {

// Fills a property map from an image's headers. imageProperties opens the file and looks at its
// first three bytes: a JPEG goes to jpegProperties, anything else to qtImageProperties. A failure
// at any stage comes back as nullopt.
constexpr double centimetresPerInch = 2.54;

std::optional<Properties> jpegProperties(const SourceFile& source, const std::string& path, std::string& message)
{
    JpegReader reader(source.stream(), FailOnDamage::No);
    if (!reader.readHeader()) {
        message = path + ": " + reader.error();
        return std::nullopt;
    }
    const jpeg_decompress_struct& info = reader.info();
    Properties properties;
    properties["format"] = std::string("jpeg");
    properties["pixelWidth"] = std::int64_t{info.image_width};
    properties["pixelHeight"] = std::int64_t{info.image_height};
    properties["hasAlpha"] = false;
    properties["samplesPerPixel"] = std::int64_t{info.num_components};
    properties["bitsPerSample"] = std::int64_t{info.data_precision};
    // Stays for every colour space not named below, so the usual YCbCr JPEG is reported as RGB.
    const char* space = "RGB";
    if (info.jpeg_color_space == JCS_GRAYSCALE)
        space = "Gray";
    else if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        space = "CMYK";
    properties["space"] = std::string(space);
    double dpiX = 72.0;
    double dpiY = 72.0;
    // Density unit 0 gives only a pixel aspect ratio, so 72 stands. Unit 2 counts per centimetre:
    // 118 becomes 118 * 2.54 = 299.72 per inch.
    if (info.saw_JFIF_marker && info.density_unit != 0 && info.X_density > 0 && info.Y_density > 0) {
        const double perInch = info.density_unit == 2 ? centimetresPerInch : 1.0;
        dpiX = info.X_density * perInch;
        dpiY = info.Y_density * perInch;
    }
    properties["dpiWidth"] = dpiX;
    properties["dpiHeight"] = dpiY;
    for (jpeg_saved_marker_ptr saved = info.marker_list; saved != nullptr; saved = saved->next) {
        // APP1 segments can also carry other data such as XMP, hence the check of the prefix; the
        // length is tested first so that memcmp stays within the segment.
        if (saved->marker != JPEG_APP0 + 1 || saved->data_length < 6 || std::memcmp(saved->data, "Exif\0\0", 6) != 0)
            continue;
        const ExifFields exif = readExif(saved->data, saved->data_length);
        if (exif.orientation)
            properties["orientation"] = std::int64_t{*exif.orientation};
        if (!exif.make.empty())
            properties["make"] = exif.make;
        if (!exif.model.empty())
            properties["model"] = exif.model;
        // Only the first Exif segment counts.
        break;
    }
    return properties;
}

}  // namespace

std::optional<Properties> imageProperties(const std::string& path, std::string& message)
{
    std::optional<SourceFile> source = SourceFile::open(path, message);
    if (!source)
        return std::nullopt;
    // The JPEG start-of-image marker and the first byte of the marker after it.
    if (source->head(3) == "\xFF\xD8\xFF")
        return jpegProperties(*source, path, message);
    return qtImageProperties(*source, path, message);
}

}  // namespace sips
