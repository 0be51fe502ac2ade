// The Lanczos-3 weights and the streaming two-pass filter.
#include "Lanczos.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sips {
namespace {

// Scales an image while its rows stream through. pushRow turns bytes into floats, either straight
// into a ring slot or through block sums when a direction shrinks ninefold or more. addFilteredRow
// then counts the row and calls emitRow for each output row whose vertical window has become
// complete, and emitRow blends the ring rows, filters across and hands bytes to the sink.
// rowsPushed_ counts rows after averaging and inputRows_ those before it. Rows must arrive top to
// bottom, and sizes must be positive because they are divided by.
constexpr double lobes = 3.0;

// Adds a half and truncates, so 127.6 gives 128. The kernel has negative lobes, so sums can fall
// below 0 or rise above 255; both are clamped first because an out-of-range float-to-integer cast
// is undefined.
std::uint8_t toByte(float value)
{
    const float rounded = value + 0.5f;
    // Written as a negated test so that NaN also ends up as 0.
    if (!(rounded > 0.0f))
        return 0;
    if (rounded >= 255.0f)
        return 255;
    return static_cast<std::uint8_t>(rounded);
}

}  // namespace

double lanczos3(double x)
{
    x = std::fabs(x);
    // At zero the formula below would be 0/0; its limit is 1.
    if (x < 1e-9)
        return 1.0;
    if (x >= lobes)
        return 0.0;
    const double pix = std::numbers::pi * x;
    // The product of both sincs over one denominator. At x = 1.5 it is 3 * -1 * 1 / 22.2, about
    // -0.135.
    return lobes * std::sin(pix) * std::sin(pix / lobes) / (pix * pix);
}

FilterTaps lanczosTaps(int inSize, int outSize)
{
    FilterTaps taps;
    const double scale = static_cast<double>(inSize) / outSize;
    // Never below 1: when enlarging, the kernel keeps its reach of three input pixels on each
    // side.
    const double widen = std::max(scale, 1.0);
    const double support = lobes * widen;
    // 100 pixels to 50 gives support 6 and 13 taps. The cap at inSize keeps the upper bound of the
    // clamp below from going negative.
    taps.tapCount = std::min(inSize, static_cast<int>(std::ceil(2.0 * support)) + 1);
    taps.start.resize(static_cast<size_t>(outSize));
    taps.weights.assign(static_cast<size_t>(outSize) * static_cast<size_t>(taps.tapCount), 0.0f);
    std::vector<double> weights(static_cast<size_t>(taps.tapCount));
    for (int out = 0; out < outSize; ++out) {
        // Maps pixel centres, not corners: at scale 2, output 0 is centred at 0.5, midway between
        // inputs 0 and 1.
        const double centre = (out + 0.5) * scale - 0.5;
        // The first pixel right of the kernel's left end. For 100 to 50, output 10 has centre
        // 20.5, so the window is 15 to 27; output 0 would start at -5 and is moved to 0.
        const int first = std::clamp(static_cast<int>(std::floor(centre - support)) + 1, 0, inSize - taps.tapCount);
        double sum = 0.0;
        for (int tap = 0; tap < taps.tapCount; ++tap) {
            weights[static_cast<size_t>(tap)] = lanczos3((first + tap - centre) / widen);
            sum += weights[static_cast<size_t>(tap)];
        }
        taps.start[static_cast<size_t>(out)] = first;
        float* row = taps.weights.data() + static_cast<size_t>(out) * static_cast<size_t>(taps.tapCount);
        // Dividing by the sum keeps a flat area at its own value, also where the window was cut or
        // moved.
        for (int tap = 0; tap < taps.tapCount; ++tap)
            row[tap] = static_cast<float>(weights[static_cast<size_t>(tap)] / sum);
    }
    return taps;
}

int boxFactor(int inSize, int outSize)
{
    const int ratio = inSize / outSize;
    // A ratio of 9 gives boxes of 2. 65,000 to 10 gives 6500 / 4 = 1625, so 40 blocks remain for
    // the filter.
    return ratio > 8 ? ratio / 4 : 1;
}

namespace {

// Rounds up so that a partly filled last block still counts: 19 pixels in blocks of 2 make 10.
int ceilDivide(int value, int divisor)
{
    return (value + divisor - 1) / divisor;
}

}  // namespace

// Members are initialised in the order the class declares them, so the box factors must stay
// declared before boxedWidth_, and that before horizontal_.
LanczosResampler::LanczosResampler(int inWidth, int inHeight, int outWidth, int outHeight, int channels, RowSink sink)
    : inWidth_(inWidth),
      inHeight_(inHeight),
      boxX_(boxFactor(inWidth, outWidth)),
      boxY_(boxFactor(inHeight, outHeight)),
      boxedWidth_(ceilDivide(inWidth, boxX_)),
      outWidth_(outWidth),
      outHeight_(outHeight),
      channels_(channels),
      sink_(std::move(sink)),
      horizontal_(lanczosTaps(boxedWidth_, outWidth)),
      vertical_(lanczosTaps(ceilDivide(inHeight, boxY_), outHeight))
{
    const size_t boxedSamples = static_cast<size_t>(boxedWidth_) * static_cast<size_t>(channels);
    // One direction needing a box sends both through the sums, the other with a factor of 1.
    // pushRow takes a non-empty boxSums_ as the sign for this path.
    if (boxX_ > 1 || boxY_ > 1) {
        boxSums_.assign(boxedSamples, 0);
        boxRow_.assign(boxedSamples, 0.0f);
    }
    // Rows are whole vectors of four, with at least one float of slack at the end, so the
    // vertical pass runs on whole vectors and the three-channel filter can load four at a time.
    rowVectors_ = (boxedSamples + 4) / 4;
    ring_.assign(static_cast<size_t>(vertical_.tapCount), std::vector<Float4>(rowVectors_, Float4{}));
    combined_.assign(rowVectors_, Float4{});
    output_.resize(static_cast<size_t>(outWidth) * static_cast<size_t>(channels));
}

bool LanczosResampler::pushRow(const std::uint8_t* row)
{
    ++inputRows_;
    // Without a box the bytes become floats directly in the ring slot, and null tells
    // addFilteredRow that nothing is left to copy.
    if (boxSums_.empty()) {
        float* __restrict slot = reinterpret_cast<float*>(ring_[static_cast<size_t>(rowsPushed_ % vertical_.tapCount)].data());
        const size_t count = static_cast<size_t>(inWidth_) * static_cast<size_t>(channels_);
        for (size_t index = 0; index < count; ++index)
            slot[index] = row[index];
        return addFilteredRow(nullptr);
    }
    addToBox(row);
    // The last input row closes its block even when short: with 19 rows in boxes of 2, the tenth
    // block holds one row.
    if (++boxRowsHeld_ < boxY_ && inputRows_ < inHeight_)
        return true;
    flushBox();
    return addFilteredRow(boxRow_.data());
}

void LanczosResampler::addToBox(const std::uint8_t* row)
{
    const auto channels = static_cast<size_t>(channels_);
    for (int x = 0; x < inWidth_; ++x) {
        std::uint64_t* sums = boxSums_.data() + static_cast<size_t>(x / boxX_) * channels;
        const std::uint8_t* samples = row + static_cast<size_t>(x) * channels;
        for (size_t channel = 0; channel < channels; ++channel)
            sums[channel] += samples[channel];
    }
}

// The averages of the held rows, each block divided by the pixels it really holds (the last
// column and row of blocks can be narrower).
void LanczosResampler::flushBox()
{
    const auto channels = static_cast<size_t>(channels_);
    for (int block = 0; block < boxedWidth_; ++block) {
        // The last block may be narrower: with 19 pixels in boxes of 2, block 9 gets min(2, 19 -
        // 18) = 1.
        const int across = std::min(boxX_, inWidth_ - block * boxX_);
        const float scale = 1.0f / static_cast<float>(across * boxRowsHeld_);
        for (size_t channel = 0; channel < channels; ++channel) {
            const size_t index = static_cast<size_t>(block) * channels + channel;
            boxRow_[index] = static_cast<float>(boxSums_[index]) * scale;
            boxSums_[index] = 0;
        }
    }
    boxRowsHeld_ = 0;
}

// Takes a row at the filter's input width into the ring (copying row unless it is there already,
// for null) and emits every output row whose window is now complete.
bool LanczosResampler::addFilteredRow(const float* row)
{
    if (row != nullptr) {
        float* slot = reinterpret_cast<float*>(ring_[static_cast<size_t>(rowsPushed_ % vertical_.tapCount)].data());
        std::memcpy(slot, row, static_cast<size_t>(boxedWidth_) * static_cast<size_t>(channels_) * sizeof(float));
    }
    ++rowsPushed_;
    // One input row can complete several output rows when enlarging, or none when shrinking.
    // Emitting at once matters: the ring holds only the latest tapCount rows, and the next push
    // overwrites the oldest.
    while (nextOutputRow_ < outHeight_ &&
           vertical_.start[static_cast<size_t>(nextOutputRow_)] + vertical_.tapCount <= rowsPushed_) {
        if (!emitRow(nextOutputRow_))
            return false;
        ++nextOutputRow_;
    }
    return true;
}

bool LanczosResampler::emitRow(int outputRow)
{
    const int first = vertical_.start[static_cast<size_t>(outputRow)];
    const float* weights = vertical_.weights.data() + static_cast<size_t>(outputRow) * static_cast<size_t>(vertical_.tapCount);
    Float4* __restrict rowSum = combined_.data();
    {
        // The first tap assigns instead of adding, which clears the previous output row's sums, so
        // it must run even for a zero weight.
        const float weight = weights[0];
        const Float4* source = ring_[static_cast<size_t>(first % vertical_.tapCount)].data();
        for (size_t index = 0; index < rowVectors_; ++index)
            rowSum[index] = weight * source[index];
    }
    for (int tap = 1; tap < vertical_.tapCount; ++tap) {
        const float weight = weights[tap];
        if (weight == 0.0f)
            continue;
        const Float4* source = ring_[static_cast<size_t>((first + tap) % vertical_.tapCount)].data();
        for (size_t index = 0; index < rowVectors_; ++index)
            rowSum[index] += weight * source[index];
    }
    const float* combined = reinterpret_cast<const float*>(rowSum);

    const int taps = horizontal_.tapCount;
    std::uint8_t* out = output_.data();
    for (int x = 0; x < outWidth_; ++x) {
        const float* w = horizontal_.weights.data() + static_cast<size_t>(x) * static_cast<size_t>(taps);
        const float* source = combined + static_cast<size_t>(horizontal_.start[static_cast<size_t>(x)]) * static_cast<size_t>(channels_);
        if (channels_ == 1) {
            float sum = 0.0f;
            for (int tap = 0; tap < taps; ++tap)
                sum += w[tap] * source[tap];
            out[x] = toByte(sum);
            continue;
        }
        if (channels_ == 3 || channels_ == 4) {
            Float4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int tap = 0; tap < taps; ++tap) {
                Float4 pixel;
                // With three channels the fourth float belongs to the next pixel, or to the slack
                // at the row's end; its sum is never written out. memcpy is used because the
                // address need not be aligned to 16 bytes.
                std::memcpy(&pixel, source + tap * channels_, sizeof pixel);
                sum += w[tap] * pixel;
            }
            for (int channel = 0; channel < channels_; ++channel)
                out[x * channels_ + channel] = toByte(sum[channel]);
            continue;
        }
        for (int channel = 0; channel < channels_; ++channel) {
            float sum = 0.0f;
            for (int tap = 0; tap < taps; ++tap)
                sum += w[tap] * source[tap * channels_ + channel];
            out[x * channels_ + channel] = toByte(sum);
        }
    }
    // The buffer is reused for the next output row, so a sink that keeps the pixels must copy
    // them.
    return sink_(out);
}

}  // namespace sips
