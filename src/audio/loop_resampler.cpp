#include "loop_resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio_engine_error.h"

namespace velmora {
namespace {

// Context on each side of the loop, enough for the converter's filter to settle.
constexpr double kWrapSeconds = 0.05;

}  // namespace

SampleBuffer resampleStereoLoop(const SampleBuffer& samples, std::uint32_t fromRate,
                                std::uint32_t toRate) {
    const std::size_t frames = samples.size() / 2;
    if (fromRate == toRate || frames == 0) return samples;
    const double ratio = static_cast<double>(toRate) / fromRate;
    const std::size_t wrap =
        std::min<std::size_t>(frames, static_cast<std::size_t>(std::ceil(kWrapSeconds * fromRate)));

    // Plain copies: the vector would copy the samples one by one.
    SampleBuffer padded;
    padded.resize(2 * (frames + 2 * wrap));
    std::memcpy(padded.data(), samples.data() + 2 * (frames - wrap), sizeof(float) * 2 * wrap);
    std::memcpy(padded.data() + 2 * wrap, samples.data(), sizeof(float) * 2 * frames);
    std::memcpy(padded.data() + 2 * (wrap + frames), samples.data(), sizeof(float) * 2 * wrap);

    const std::size_t paddedFrames = padded.size() / 2;
    const auto outCapacity =
        static_cast<std::size_t>(std::ceil(static_cast<double>(paddedFrames) * ratio)) + 16;
    SampleBuffer converted(2 * outCapacity);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    std::size_t consumed = 0;
    std::size_t produced = 0;
    const soxr_error_t error =
        soxr_oneshot(fromRate, toRate, 2, padded.data(), paddedFrames, &consumed, converted.data(),
                     outCapacity, &produced, &io, &quality, nullptr);
    if (error) throw AudioEngineError(std::string("resampling failed: ") + error);

    const auto start = static_cast<std::size_t>(std::llround(static_cast<double>(wrap) * ratio));
    const auto length = static_cast<std::size_t>(std::llround(static_cast<double>(frames) * ratio));
    if (start + length > produced) throw AudioEngineError("resampling produced too few frames");
    // The loop itself moves to the front of the converted buffer instead of into a new one.
    std::memmove(converted.data(), converted.data() + 2 * start, sizeof(float) * 2 * length);
    converted.resize(2 * length);
    return converted;
}

}  // namespace velmora
