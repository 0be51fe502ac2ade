// The Lanczos-3 weights and the streaming two-pass filter.
#include "Lanczos.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sips {
namespace {

constexpr double lobes = 3.0;

// Four floats in one vector register; GCC and Clang lower this to SSE on x86-64 and NEON on ARM.
typedef float Float4 __attribute__((vector_size(16)));

std::uint8_t toByte(float value)
{
    const float rounded = value + 0.5f;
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
    if (x < 1e-9)
        return 1.0;
    if (x >= lobes)
        return 0.0;
    const double pix = std::numbers::pi * x;
    return lobes * std::sin(pix) * std::sin(pix / lobes) / (pix * pix);
}

FilterTaps lanczosTaps(int inSize, int outSize)
{
    FilterTaps taps;
    const double scale = static_cast<double>(inSize) / outSize;
    const double widen = std::max(scale, 1.0);
    const double support = lobes * widen;
    taps.tapCount = std::min(inSize, static_cast<int>(std::ceil(2.0 * support)) + 1);
    taps.start.resize(static_cast<size_t>(outSize));
    taps.weights.assign(static_cast<size_t>(outSize) * static_cast<size_t>(taps.tapCount), 0.0f);
    std::vector<double> weights(static_cast<size_t>(taps.tapCount));
    for (int out = 0; out < outSize; ++out) {
        const double centre = (out + 0.5) * scale - 0.5;
        const int first = std::clamp(static_cast<int>(std::floor(centre - support)) + 1, 0, inSize - taps.tapCount);
        double sum = 0.0;
        for (int tap = 0; tap < taps.tapCount; ++tap) {
            weights[static_cast<size_t>(tap)] = lanczos3((first + tap - centre) / widen);
            sum += weights[static_cast<size_t>(tap)];
        }
        taps.start[static_cast<size_t>(out)] = first;
        float* row = taps.weights.data() + static_cast<size_t>(out) * static_cast<size_t>(taps.tapCount);
        for (int tap = 0; tap < taps.tapCount; ++tap)
            row[tap] = static_cast<float>(weights[static_cast<size_t>(tap)] / sum);
    }
    return taps;
}

LanczosResampler::LanczosResampler(int inWidth, int inHeight, int outWidth, int outHeight, int channels, RowSink sink)
    : inWidth_(inWidth),
      outWidth_(outWidth),
      outHeight_(outHeight),
      channels_(channels),
      sink_(std::move(sink)),
      horizontal_(lanczosTaps(inWidth, outWidth)),
      vertical_(lanczosTaps(inHeight, outHeight))
{
    // One float of slack after each row lets the three-channel filter load four at a time.
    const size_t rowFloats = static_cast<size_t>(inWidth) * static_cast<size_t>(channels) + 1;
    ring_.assign(static_cast<size_t>(vertical_.tapCount), std::vector<float>(rowFloats, 0.0f));
    combined_.assign(rowFloats, 0.0f);
    output_.resize(static_cast<size_t>(outWidth) * static_cast<size_t>(channels));
}

bool LanczosResampler::pushRow(const std::uint8_t* row)
{
    std::vector<float>& slot = ring_[static_cast<size_t>(rowsPushed_ % vertical_.tapCount)];
    const size_t count = static_cast<size_t>(inWidth_) * static_cast<size_t>(channels_);
    for (size_t index = 0; index < count; ++index)
        slot[index] = row[index];
    ++rowsPushed_;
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
    const size_t count = static_cast<size_t>(inWidth_) * static_cast<size_t>(channels_);
    const int first = vertical_.start[static_cast<size_t>(outputRow)];
    const float* weights = vertical_.weights.data() + static_cast<size_t>(outputRow) * static_cast<size_t>(vertical_.tapCount);
    float* combined = combined_.data();
    {
        const float weight = weights[0];
        const float* source = ring_[static_cast<size_t>(first % vertical_.tapCount)].data();
        for (size_t index = 0; index < count; ++index)
            combined[index] = weight * source[index];
    }
    for (int tap = 1; tap < vertical_.tapCount; ++tap) {
        const float weight = weights[tap];
        if (weight == 0.0f)
            continue;
        const float* source = ring_[static_cast<size_t>((first + tap) % vertical_.tapCount)].data();
        for (size_t index = 0; index < count; ++index)
            combined[index] += weight * source[index];
    }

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
    return sink_(out);
}

}  // namespace sips
