// Writing and reading the tests' JPEG files through libjpeg.
#include "support/JpegFixture.h"

#include "platform/system/Paths.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace testsupport {
namespace {

// Writes a JPEG from a fixture description, with its metadata markers and either painted or
// generated pixels, and decodes one back into pixels and metadata for comparison. Both directions
// drive libjpeg through the same error handling: a fatal error jumps back into the calling
// function, which cleans up and reports failure. The Exif block is assembled by hand on the
// writing side, and a separate small parser finds the orientation in such a block in either byte
// order.
const QByteArray xmpSignature("http://ns.adobe.com/xap/1.0/\0", 29);

// The manager has to stay the first member: libjpeg hands back a pointer to it, which jumpOut
// casts to the whole struct.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires that its error_exit never returns, and its default one ends the process. The
// jump lands in the setjmp of whichever function is using info.
[[noreturn]] void jumpOut(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

// Depends only on its arguments, so a test can compute the expected pixels again. Even channels
// brighten from left to right, odd ones from top to bottom, with a coarse and a fine wave on top.
// At x = 0, y = 0, channel 0 both waves are zero and the sample is 60.
void photoLike(int width, int height, int x, int y, int channels, std::uint8_t* samples)
{
    const double u = static_cast<double>(x) / width;
    const double v = static_cast<double>(y) / height;
    for (int channel = 0; channel < channels; ++channel) {
        const double wave = 40.0 * std::sin(x * 0.045 + channel * 1.7) * std::cos(y * 0.031 - channel);
        const double fine = 12.0 * std::sin((x + 2 * y) * 0.21 + channel);
        const double value = 60.0 + 110.0 * (channel % 2 == 0 ? u : v) + wave + fine;
        samples[channel] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
    }
}

void appendLittle16(QByteArray& bytes, unsigned value)
{
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
}

void appendLittle32(QByteArray& bytes, unsigned value)
{
    appendLittle16(bytes, value & 0xFFFF);
    appendLittle16(bytes, value >> 16);
}

// "Exif\0\0" and a little-endian TIFF holding only IFD0 with Make, Model and Orientation.
QByteArray exifBlock(const JpegFixture& fixture)
{
    // Type 2 (text) uses ascii, type 3 (a 16-bit number) uses value; the other member is left
    // unused.
    struct Entry {
        unsigned tag;
        unsigned type;
        QByteArray ascii;
        unsigned value;
    };
    // Filled in ascending tag order, which TIFF demands of a directory.
    std::vector<Entry> entries;
    // The extra byte takes in the terminating NUL, which TIFF counts as part of a text.
    if (!fixture.make.empty())
        entries.push_back({0x010F, 2, QByteArray(fixture.make.c_str(), static_cast<qsizetype>(fixture.make.size() + 1)), 0});
    if (!fixture.model.empty())
        entries.push_back({0x0110, 2, QByteArray(fixture.model.c_str(), static_cast<qsizetype>(fixture.model.size() + 1)), 0});
    if (fixture.orientation != 0)
        entries.push_back({0x0112, 3, {}, static_cast<unsigned>(fixture.orientation)});
    QByteArray tiff("II*\0", 4);
    appendLittle32(tiff, 8);
    appendLittle16(tiff, static_cast<unsigned>(entries.size()));
    // Where the texts start, counted from the TIFF header and not from "Exif": header, entry
    // count, 12 bytes for each entry, next-directory offset. Three entries give 8 + 2 + 36 + 4 =
    // 50.
    unsigned dataOffset = 8 + 2 + 12 * static_cast<unsigned>(entries.size()) + 4;
    QByteArray data;
    for (const Entry& entry : entries) {
        appendLittle16(tiff, entry.tag);
        appendLittle16(tiff, entry.type);
        if (entry.type == 2) {
            appendLittle32(tiff, static_cast<unsigned>(entry.ascii.size()));
            // A value of at most four bytes sits in the entry itself, so a three-letter text with
            // its NUL fits. A longer one is replaced by its offset: with three entries, a
            // five-letter make goes to 50 and the model after it to 56.
            if (entry.ascii.size() <= 4) {
                tiff.append(entry.ascii.leftJustified(4, '\0'));
            } else {
                appendLittle32(tiff, dataOffset + static_cast<unsigned>(data.size()));
                data.append(entry.ascii);
            }
        } else {
            appendLittle32(tiff, 1);
            appendLittle16(tiff, entry.value);
            // Pads the 16-bit value to the entry's four-byte value field.
            appendLittle16(tiff, 0);
        }
    }
    // A zero offset says that no further directory follows.
    appendLittle32(tiff, 0);
    return QByteArray("Exif\0\0", 6) + tiff + data;
}

}  // namespace

// Returns false when the file can't be opened, libjpeg fails or closing fails; a partly written
// file is left in place.
bool writeJpeg(const QString& path, const JpegFixture& fixture)
{
    std::FILE* file = std::fopen(platform::toNativePath(path).constData(), "wb");
    if (file == nullptr)
        return false;
    const int channels = fixture.space == JpegSpace::Gray ? 1 : fixture.space == JpegSpace::Cmyk ? 4 : 3;
    std::vector<std::uint8_t> row(static_cast<size_t>(fixture.width) * static_cast<size_t>(channels));
    const bool withExif = fixture.orientation != 0 || !fixture.make.empty() || !fixture.model.empty();
    const QByteArray exif = withExif ? exifBlock(fixture) : QByteArray();

    jpeg_compress_struct info{};
    ErrorJump error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOut;
    // Reached a second time, with a non-zero result, on any fatal libjpeg error below. info was
    // zeroed above, so destroying it works even if creating it failed.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::fclose(file);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(fixture.width);
    info.image_height = static_cast<JDIMENSION>(fixture.height);
    info.input_components = channels;
    info.in_color_space = fixture.space == JpegSpace::Gray ? JCS_GRAYSCALE : fixture.space == JpegSpace::Cmyk ? JCS_CMYK : JCS_RGB;
    // Has to follow the input colour space, from which it picks the file's colour space and
    // sampling, and precede the settings below, which it would overwrite.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, fixture.quality, TRUE);
    // The defaults store the colour components of an RGB image at half resolution in both
    // directions; equal factors keep them at full size.
    if (fixture.fullColourResolution) {
        for (int component = 0; component < info.num_components; ++component) {
            info.comp_info[component].h_samp_factor = 1;
            info.comp_info[component].v_samp_factor = 1;
        }
    }
    if (fixture.progressive)
        jpeg_simple_progression(&info);
    // Markers can be written only between this call and the first scanline.
    jpeg_start_compress(&info, TRUE);
    if (withExif)
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.constData()), static_cast<unsigned>(exif.size()));
    // These blocks carry an orientation alone and follow the main Exif block, if there is one, so
    // readers meet them later. An orientation of 0 gives a block with an empty directory.
    for (const int orientation : fixture.laterExifOrientations) {
        JpegFixture later;
        later.orientation = orientation;
        const QByteArray block = exifBlock(later);
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(block.constData()), static_cast<unsigned>(block.size()));
    }
    if (!fixture.xmp.isEmpty()) {
        // The signature's closing NUL separates it from the packet, and decodeJpeg strips the same
        // number of bytes.
        const QByteArray block = xmpSignature + fixture.xmp;
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(block.constData()), static_cast<unsigned>(block.size()));
    }
    if (!fixture.iccProfile.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(fixture.iccProfile.constData()),
                               static_cast<unsigned>(fixture.iccProfile.size()));
    for (int y = 0; y < fixture.height; ++y) {
        for (int x = 0; x < fixture.width; ++x) {
            std::uint8_t* samples = row.data() + static_cast<size_t>(x) * static_cast<size_t>(channels);
            // The callback has to set every sample of the pixel (1, 3 or 4), because the row
            // buffer is reused and would otherwise show the previous row.
            if (fixture.paint)
                fixture.paint(x, y, samples);
            else
                photoLike(fixture.width, fixture.height, x, y, channels, samples);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffered data may reach the disk only here, so a failed close counts as a failed write.
    return std::fclose(file) == 0;
}

std::optional<DecodedJpeg> decodeJpeg(const QString& path)
{
    std::FILE* file = std::fopen(platform::toNativePath(path).constData(), "rb");
    if (file == nullptr)
        return std::nullopt;
    DecodedJpeg decoded;
    jpeg_decompress_struct info{};
    ErrorJump error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOut;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    // Has to come before the header is read, as libjpeg discards these markers by default. The
    // limit is the largest a marker's length can be, so none is cut short.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    // Gray stays at one channel and four-component files come out as CMYK, since libjpeg has no
    // conversion from those to RGB.
    if (info.jpeg_color_space == JCS_GRAYSCALE)
        info.out_color_space = JCS_GRAYSCALE;
    else if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        info.out_color_space = JCS_CMYK;
    else
        info.out_color_space = JCS_RGB;
    decoded.progressive = info.progressive_mode != 0;
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
        const QByteArray block(reinterpret_cast<const char*>(marker->data), static_cast<qsizetype>(marker->data_length));
        if (marker->marker == JPEG_APP0 + 1 && block.startsWith(QByteArray("Exif\0\0", 6))) {
            // The first Exif block becomes exif while exifBlocks keeps all in file order. With
            // several XMP blocks the last one wins.
            if (decoded.exifBlocks.empty())
                decoded.exif = block;
            decoded.exifBlocks.push_back(block);
        }
        if (marker->marker == JPEG_APP0 + 1 && block.startsWith(xmpSignature))
            decoded.xmp = block.mid(xmpSignature.size());
    }
    JOCTET* icc = nullptr;
    unsigned iccSize = 0;
    // Joins the profile's pieces from the saved APP2 markers into a malloc'ed buffer that the
    // caller has to free; without a profile, iccProfile stays empty.
    if (jpeg_read_icc_profile(&info, &icc, &iccSize)) {
        decoded.iccProfile = QByteArray(reinterpret_cast<const char*>(icc), static_cast<qsizetype>(iccSize));
        std::free(icc);
    }
    // The output size and channel count read below are final only after this call.
    jpeg_start_decompress(&info);
    decoded.width = static_cast<int>(info.output_width);
    decoded.height = static_cast<int>(info.output_height);
    decoded.channels = info.output_components;
    decoded.pixels.resize(static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height) * static_cast<size_t>(decoded.channels));
    while (info.output_scanline < info.output_height) {
        // output_scanline advances as rows are read. At width 10 with 3 channels, row 2 starts at
        // sample 60.
        JSAMPROW rows[1] = {decoded.pixels.data() + static_cast<size_t>(info.output_scanline) * static_cast<size_t>(decoded.width) *
                                                       static_cast<size_t>(decoded.channels)};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return decoded;
}

int exifOrientation(const QByteArray& exif)
{
    // Little- or big-endian IFD0, walked just far enough to find tag 0x0112.
    if (exif.size() < 14)
        return 0;
    // Skips "Exif\0\0", because offsets inside the block count from the TIFF header. The size
    // check above leaves at least that header's 8 bytes.
    const auto* tiff = reinterpret_cast<const std::uint8_t*>(exif.constData()) + 6;
    const size_t size = static_cast<size_t>(exif.size()) - 6;
    const bool big = tiff[0] == 'M';
    auto u16 = [&](size_t at) { return big ? (tiff[at] << 8 | tiff[at + 1]) : (tiff[at + 1] << 8 | tiff[at]); };
    auto u32 = [&](size_t at) { return static_cast<size_t>(big ? (u16(at) << 16 | u16(at + 2)) : (u16(at + 2) << 16 | u16(at))); };
    const size_t ifd = u32(4);
    if (ifd + 2 > size)
        return 0;
    const int count = u16(ifd);
    // Stops at the first entry that would run past the block, whatever count claims. With the
    // directory at 8, the first entry needs 8 + 2 + 12 = 22 bytes.
    for (int index = 0; index < count && ifd + 2 + static_cast<size_t>(index + 1) * 12 <= size; ++index) {
        const size_t entry = ifd + 2 + static_cast<size_t>(index) * 12;
        if (u16(entry) == 0x0112)
            return u16(entry + 8);
    }
    return 0;
}

}  // namespace testsupport
