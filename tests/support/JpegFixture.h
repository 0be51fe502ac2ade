// JPEG files made by the tests with libjpeg, and read back, so the image tests need no sample
// files and can check every pixel they get.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

enum class JpegSpace { Rgb, Gray, Cmyk };

struct JpegFixture {
    int width = 64;
    int height = 48;
    JpegSpace space = JpegSpace::Rgb;
    bool progressive = false;
    int quality = 95;
    bool fullColourResolution = false;  // 4:4:4 instead of 4:2:0
    // An EXIF block is written when any of these is set; orientation 0 leaves the tag out.
    int orientation = 0;
    std::string make;
    std::string model;
    // Further EXIF blocks, written after the first, one for each value: each holds only that
    // orientation (0: no tag at all).
    std::vector<int> laterExifOrientations;
    QByteArray iccProfile;
    QByteArray xmp;  // the packet's text; an XMP block is written when it is not empty
    // Fills one pixel (1, 3 or 4 samples); unset, a smooth photo-like pattern of gradients and
    // waves is drawn.
    std::function<void(int x, int y, std::uint8_t* samples)> paint;
};

// Writes the fixture to path; false when the file cannot be written.
bool writeJpeg(const QString& path, const JpegFixture& fixture);

struct DecodedJpeg {
    int width = 0;
    int height = 0;
    int channels = 0;
    bool progressive = false;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, samples interleaved
    QByteArray iccProfile;
    QByteArray exif;                   // the first EXIF APP1 block, "Exif\0\0" included; empty when none
    std::vector<QByteArray> exifBlocks;  // every EXIF block, in file order
    QByteArray xmp;                    // the XMP packet's text, without its signature

    [[nodiscard]] const std::uint8_t* at(int x, int y) const
    {
        return pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * static_cast<size_t>(channels);
    }
};

// Decodes a whole JPEG at full size (grey stays one sample, CMYK four, the rest RGB); nullopt
// when it is not one libjpeg can decode.
std::optional<DecodedJpeg> decodeJpeg(const QString& path);

// The orientation tag of an EXIF block, 0 when it has none.
int exifOrientation(const QByteArray& exif);

}  // namespace testsupport
