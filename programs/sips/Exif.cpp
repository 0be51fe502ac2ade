// Reading IFD0 of an EXIF block, bounds-checked at every step.
#include "Exif.h"

#include <cstring>

namespace sips {
namespace {

// Finds the orientation, make and model in the first directory of an EXIF block by walking its
// 12-byte entries. readExif checks the headers, picks the byte order and gives a TiffReader the
// bytes after the EXIF header, so the reader's offsets count from the TIFF header and not from the
// block. resetOrientation repeats that walk and overwrites the two bytes it located.
constexpr std::uint16_t tagMake = 0x010F;
constexpr std::uint16_t tagModel = 0x0110;
constexpr std::uint16_t tagOrientation = 0x0112;
constexpr std::uint16_t typeAscii = 2;
constexpr std::uint16_t typeShort = 3;
constexpr std::size_t exifHeaderSize = 6;  // "Exif\0\0"

class TiffReader {
public:
    TiffReader(const std::uint8_t* data, std::size_t size, bool bigEndian) : data_(data), size_(size), bigEndian_(bigEndian) {}

    // Subtracts instead of adding offset and length, as a sum could wrap round: with 20 bytes,
    // offset 10 and length 12 fail because 12 > 10. u16 and u32 read unchecked, so their range
    // must be established first.
    [[nodiscard]] bool has(std::size_t offset, std::size_t length) const { return offset <= size_ && length <= size_ - offset; }

    [[nodiscard]] std::uint16_t u16(std::size_t offset) const
    {
        const std::uint8_t* p = data_ + offset;
        return bigEndian_ ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
    }

    [[nodiscard]] std::uint32_t u32(std::size_t offset) const
    {
        const std::uint8_t* p = data_ + offset;
        // Each byte is widened before its shift; promoted to a signed int, a byte from 0x80 up
        // would reach the sign bit when shifted by 24.
        if (bigEndian_)
            return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
        return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }

    // An ASCII value: in the entry itself when it fits in four bytes, else at the offset it holds.
    [[nodiscard]] std::string ascii(std::size_t entry, std::uint32_t count) const
    {
        std::size_t at = entry + 8;
        if (count > 4)
            at = u32(entry + 8);
        if (count == 0 || !has(at, count))
            return {};
        std::string text(reinterpret_cast<const char*>(data_ + at), count);
        // Cuts at the first NUL, as count normally includes a terminator; text without one keeps
        // its full length.
        text.resize(std::strlen(text.c_str()));
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    bool bigEndian_;
};

}  // namespace

ExifFields readExif(const std::uint8_t* block, std::size_t size)
{
    ExifFields fields;
    // The minimum of 6 + 8 = 14 bytes also covers the unchecked read of the directory offset at
    // TIFF bytes 4 to 7.
    if (size < exifHeaderSize + 8 || std::memcmp(block, "Exif\0\0", exifHeaderSize) != 0)
        return fields;
    const std::uint8_t* tiff = block + exifHeaderSize;
    const std::size_t tiffSize = size - exifHeaderSize;
    if (std::memcmp(tiff, "MM\0\x2A", 4) == 0)
        fields.bigEndian = true;
    else if (std::memcmp(tiff, "II\x2A\0", 4) != 0)
        return fields;
    const TiffReader reader(tiff, tiffSize, fields.bigEndian);
    const std::size_t ifd = reader.u32(4);
    if (!reader.has(ifd, 2))
        return fields;
    const std::uint16_t entries = reader.u16(ifd);
    for (std::uint16_t index = 0; index < entries; ++index) {
        // Entries follow a two-byte count: with the directory at 8, entry 2 starts at 8 + 2 + 24 =
        // 34.
        const std::size_t entry = ifd + 2 + std::size_t{index} * 12;
        if (!reader.has(entry, 12))
            break;
        const std::uint16_t tag = reader.u16(entry);
        const std::uint16_t type = reader.u16(entry + 2);
        const std::uint32_t count = reader.u32(entry + 4);
        if (tag == tagOrientation && type == typeShort && count >= 1) {
            fields.orientation = reader.u16(entry + 8);
            // Adds the EXIF header back to make the offset relative to the block: an entry at 10
            // gives 6 + 10 + 8 = 24. If the tag occurs twice, the last one sets both value and
            // offset.
            fields.orientationOffset = exifHeaderSize + entry + 8;
        } else if (tag == tagMake && type == typeAscii) {
            fields.make = reader.ascii(entry, count);
        } else if (tag == tagModel && type == typeAscii) {
            fields.model = reader.ascii(entry, count);
        }
    }
    return fields;
}

void resetOrientation(std::vector<std::uint8_t>& block)
{
    const ExifFields fields = readExif(block.data(), block.size());
    if (!fields.orientationOffset)
        return;
    std::uint8_t* value = block.data() + *fields.orientationOffset;
    value[0] = fields.bigEndian ? 0 : 1;
    value[1] = fields.bigEndian ? 1 : 0;
}

}  // namespace sips
