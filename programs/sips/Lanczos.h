// A separable Lanczos-3 resampler over 8-bit interleaved rows, fed one input row at a time.
//
// Input rows are converted to float and kept in a ring just deep enough for one output row's
// vertical window, so memory follows the image's width, never its height. Each output row is
// filtered vertically first (a straight multiply-add along the row, which the compiler turns
// into vector code) and then horizontally on the one combined row.
//
// Where a direction shrinks more than eightfold, blocks of whole pixels are first averaged
// (a box of boxFactor pixels), leaving the Lanczos filter four to eight times to go: without that
// its window, and the ring, would grow with the ratio (a 65,000-pixel side scaled to 10 would
// need thousands of rows in memory).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace sips {

// Four floats in one vector register; GCC and Clang lower this to SSE on x86-64 and NEON on ARM.
typedef float Float4 __attribute__((vector_size(16)));

// The taps of one dimension: output pixel i reads tapCount input pixels from start[i], weighted
// by weights[i * tapCount ...], which sum to 1. Near the edges the window is moved inwards and
// the weights renormalised over the pixels that exist.
struct FilterTaps {
    int tapCount = 0;
    std::vector<int> start;
    std::vector<float> weights;
};

// Lanczos-3 taps for scaling inSize pixels to outSize: the kernel is widened by the scale when
// shrinking, so it also filters out what the smaller image cannot hold.
[[nodiscard]] FilterTaps lanczosTaps(int inSize, int outSize);

// The box size averaged before filtering inSize down to outSize: 1 up to an eightfold reduction,
// then a quarter of the ratio, rounded down.
[[nodiscard]] int boxFactor(int inSize, int outSize);

// The Lanczos-3 kernel, sinc(x) sinc(x / 3) for |x| < 3, else 0.
[[nodiscard]] double lanczos3(double x);

class LanczosResampler {
public:
    // Called with each finished output row (outWidth * channels bytes), top to bottom; returning
    // false stops the resampling.
    using RowSink = std::function<bool(const std::uint8_t* row)>;

    LanczosResampler(int inWidth, int inHeight, int outWidth, int outHeight, int channels, RowSink sink);

    // Takes the next input row (inWidth * channels bytes). False once the sink has refused a row.
    bool pushRow(const std::uint8_t* row);

private:
    bool emitRow(int outputRow);
    bool addFilteredRow(const float* row);
    void addToBox(const std::uint8_t* row);
    void flushBox();

    int inWidth_;
    int inHeight_;
    int boxX_;          // pixels averaged across, 1 for none
    int boxY_;          // rows averaged down, 1 for none
    int boxedWidth_;    // the width the Lanczos filter sees
    std::vector<std::uint64_t> boxSums_;
    std::vector<float> boxRow_;
    int boxRowsHeld_ = 0;
    int inputRows_ = 0;
    int outWidth_;
    int outHeight_;
    int channels_;
    RowSink sink_;
    FilterTaps horizontal_;
    FilterTaps vertical_;
    size_t rowVectors_ = 0;
    std::vector<std::vector<Float4>> ring_;  // input rows as float, row r at r % ring size
    std::vector<Float4> combined_;           // one row after the vertical pass
    std::vector<std::uint8_t> output_;
    int rowsPushed_ = 0;
    int nextOutputRow_ = 0;
};

}  // namespace sips
