// libjpeg's decompressor and compressor with their errors turned into return values.
//
// libjpeg reports a fatal error by calling a function that must not return; here it jumps back
// into the method that made the library call, which returns false. Each method holds only the
// library call between its setjmp and its return, so no C++ object is ever skipped by the jump.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>

#include <jpeglib.h>

namespace sips {

struct JpegErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    // Whether warnings about damaged data (a truncated file, a broken segment) are fatal.
    bool strict = false;
};

// Whether a reader fails on damaged image data (a truncated file, a broken segment) or fills the
// missing part with grey.
enum class FailOnDamage { Yes, No };

class JpegReader {
public:
    // Reads from file, which stays the caller's.
    JpegReader(std::FILE* file, FailOnDamage failOnDamage);
    ~JpegReader();
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    // Reads the markers up to the first scan, keeping the APP1 (EXIF, XMP) and APP2 (ICC) blocks.
    [[nodiscard]] bool readHeader();
    // Starts decoding at scale scaleEighths / 8 into the colour space asked for.
    [[nodiscard]] bool start(int scaleEighths, J_COLOR_SPACE outputSpace);
    // Decodes up to maxRows rows; rowsRead says how many came.
    [[nodiscard]] bool readRows(std::uint8_t** rows, int maxRows, int& rowsRead);
    [[nodiscard]] bool finish();

    [[nodiscard]] jpeg_decompress_struct& info() { return info_; }
    [[nodiscard]] const char* error() const { return trap_.message; }

private:
    jpeg_decompress_struct info_{};
    JpegErrorTrap trap_;
};

struct JpegOutputSettings {
    int width = 0;
    int height = 0;
    int channels = 3;
    J_COLOR_SPACE space = JCS_RGB;
    int quality = 75;
    // JFIF density copied from the source: unit 0 (aspect only), 1 (per inch) or 2 (per cm).
    int densityUnit = 0;
    int densityX = 1;
    int densityY = 1;
};

class JpegWriter {
public:
    explicit JpegWriter(std::FILE* file);
    ~JpegWriter();
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;

    [[nodiscard]] bool start(const JpegOutputSettings& settings);
    // Writes an APPn or COM marker; only between start() and the first row.
    [[nodiscard]] bool writeMarker(int marker, const std::uint8_t* data, unsigned size);
    [[nodiscard]] bool writeRow(const std::uint8_t* row);
    [[nodiscard]] bool finish();

    [[nodiscard]] const char* error() const { return trap_.message; }

private:
    jpeg_compress_struct info_{};
    JpegErrorTrap trap_;
    std::FILE* file_;
};

}  // namespace sips
