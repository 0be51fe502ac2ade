// The error trap and the thin wrappers around libjpeg's calls.
#include "JpegCodec.h"

#include <jerror.h>

namespace sips {
namespace {

// Progressive and multi-scan files keep every coefficient in memory; above this the decoder
// stops with "insufficient memory" instead of letting a forged header claim gigabytes.
constexpr long decoderMemoryLimit = 1024L * 1024L * 1024L;

// The cast from the error manager back to the trap works because manager is the trap's first
// member; it must stay first. The message is formatted before the jump, so error() can return it
// afterwards. The jump lands in the setjmp of the method that called libjpeg, so each such method
// must set its own before the call.
[[noreturn]] void jumpOnError(j_common_ptr info)
{
    auto* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
    (*info->err->format_message)(info, trap->message);
    std::longjmp(trap->jump, 1);
}

// libjpeg passes -1 for a warning and 0 or more for trace output. In strict mode the four damage
// codes end the call through jumpOnError; other warnings are only counted, and none are printed.
void handleMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;  // trace messages
    auto* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
    const int code = info->err->msg_code;
    const bool damage = code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC || code == JWRN_HUFF_BAD_CODE;
    if (trap->strict && damage)
        jumpOnError(info);
    info->err->num_warnings++;
}

void setUpTrap(JpegErrorTrap& trap, FailOnDamage failOnDamage)
{
    // Fills in the whole manager, so the two handlers must be replaced after it.
    jpeg_std_error(&trap.manager);
    trap.manager.error_exit = jumpOnError;
    trap.manager.emit_message = handleMessage;
    trap.strict = failOnDamage == FailOnDamage::Yes;
}

}  // namespace

JpegReader::JpegReader(std::FILE* file, FailOnDamage failOnDamage)
{
    setUpTrap(trap_, failOnDamage);
    // Must be set before jpeg_create_decompress, which already reports its errors through it.
    info_.err = &trap_.manager;
    jpeg_create_decompress(&info_);
    // The memory manager exists only once the decompressor has been created.
    info_.mem->max_memory_to_use = decoderMemoryLimit;
    jpeg_stdio_src(&info_, file);
}

JpegReader::~JpegReader()
{
    jpeg_destroy_decompress(&info_);
}

bool JpegReader::readHeader()
{
    if (setjmp(trap_.jump))
        return false;
    // Markers are kept only if asked for before the header is read; 0xFFFF is long enough for a
    // whole segment.
    jpeg_save_markers(&info_, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&info_, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info_, TRUE);
    return true;
}

// Call after readHeader, since jpeg_read_header sets these fields to defaults. A scaleEighths of 4
// decodes a 1000-pixel side to 500.
bool JpegReader::start(int scaleEighths, J_COLOR_SPACE outputSpace)
{
    if (setjmp(trap_.jump))
        return false;
    info_.scale_num = static_cast<unsigned>(scaleEighths);
    info_.scale_denom = 8;
    info_.out_color_space = outputSpace;
    info_.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info_);
    return true;
}

bool JpegReader::readRows(std::uint8_t** rows, int maxRows, int& rowsRead)
{
    // Set before the trap, so a failed call reports no rows.
    rowsRead = 0;
    if (setjmp(trap_.jump))
        return false;
    // May deliver fewer rows than asked for, so callers loop until output_scanline reaches
    // output_height.
    rowsRead = static_cast<int>(jpeg_read_scanlines(&info_, rows, static_cast<JDIMENSION>(maxRows)));
    return true;
}

// libjpeg treats finishing before all rows have been read as an error, so this then returns false.
bool JpegReader::finish()
{
    if (setjmp(trap_.jump))
        return false;
    jpeg_finish_decompress(&info_);
    return true;
}

JpegWriter::JpegWriter(std::FILE* file) : file_(file)
{
    setUpTrap(trap_, FailOnDamage::Yes);
    info_.err = &trap_.manager;
    jpeg_create_compress(&info_);
}

JpegWriter::~JpegWriter()
{
    jpeg_destroy_compress(&info_);
}

bool JpegWriter::start(const JpegOutputSettings& settings)
{
    if (setjmp(trap_.jump))
        return false;
    jpeg_stdio_dest(&info_, file_);
    info_.image_width = static_cast<JDIMENSION>(settings.width);
    info_.image_height = static_cast<JDIMENSION>(settings.height);
    info_.input_components = settings.channels;
    info_.in_color_space = settings.space;
    // Chooses its defaults from in_color_space, so that must be set first; it also resets quality,
    // sampling and density, so those come after.
    jpeg_set_defaults(&info_);
    jpeg_set_quality(&info_, settings.quality, TRUE);
    info_.dct_method = JDCT_ISLOW;
    // From 90 up, colour is kept at full resolution, as photo tools commonly do.
    if (settings.space == JCS_RGB && settings.quality >= 90) {
        // The defaults for RGB input store colour at half resolution in both directions; factors
        // of 1 throughout give every component the full size.
        for (int component = 0; component < info_.num_components; ++component) {
            info_.comp_info[component].h_samp_factor = 1;
            info_.comp_info[component].v_samp_factor = 1;
        }
    }
    info_.density_unit = static_cast<UINT8>(settings.densityUnit);
    info_.X_density = static_cast<UINT16>(settings.densityX);
    info_.Y_density = static_cast<UINT16>(settings.densityY);
    jpeg_start_compress(&info_, TRUE);
    return true;
}

bool JpegWriter::writeMarker(int marker, const std::uint8_t* data, unsigned size)
{
    if (setjmp(trap_.jump))
        return false;
    jpeg_write_marker(&info_, marker, data, size);
    return true;
}

bool JpegWriter::writeRow(const std::uint8_t* row)
{
    if (setjmp(trap_.jump))
        return false;
    // libjpeg's row type isn't const, but the compressor only reads the row.
    JSAMPROW rows[1] = {const_cast<JSAMPROW>(row)};
    jpeg_write_scanlines(&info_, rows, 1);
    return true;
}

bool JpegWriter::finish()
{
    if (setjmp(trap_.jump))
        return false;
    // Writes out what is still buffered and the end marker; fails if fewer than image_height rows
    // were written.
    jpeg_finish_compress(&info_);
    return true;
}

}  // namespace sips
