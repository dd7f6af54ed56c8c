#include "loop_crossfade.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace velmora {
namespace {

constexpr double kSilenceDb = -200.0;
constexpr double kWindowSeconds = 0.1;
// The likeness is judged on every n-th frame: a pad changes far more slowly than that.
constexpr std::size_t kLikenessStride = 4;
// Below this likeness the two stretches partly cancel, and no gain law keeps their sum even;
// the fade is then shaped as if they were unrelated.
constexpr double kLowestLikeness = 0.0;

double toDb(double power) {
    return power > 0.0 ? std::max(10.0 * std::log10(power), kSilenceDb) : kSilenceDb;
}

double meanPower(const float* samples, std::size_t frames) {
    double energy = 0.0;
    for (std::size_t i = 0; i < 2 * frames; ++i) energy += double{samples[i]} * samples[i];
    return frames ? energy / (2.0 * static_cast<double>(frames)) : 0.0;
}

// Normalised correlation of the mono sums of two stretches of `frames` frames.
double likeness(const float* a, const float* b, std::size_t frames) {
    double ab = 0.0;
    double aa = 0.0;
    double bb = 0.0;
    for (std::size_t i = 0; i < frames; i += kLikenessStride) {
        const double x = double{a[2 * i]} + a[2 * i + 1];
        const double y = double{b[2 * i]} + b[2 * i + 1];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

}  // namespace

double stereoRmsDb(const float* samples, std::size_t frames) {
    return toDb(meanPower(samples, frames));
}

SampleBuffer LoopCrossfade::make(const SampleBuffer& segment, const Settings& settings) {
    const std::size_t fade = settings.fadeFrames;
    if (settings.loopFrames <= settings.searchFrames + 2 * fade ||
        segment.size() < 2 * (settings.loopFrames + fade)) {
        throw std::invalid_argument("a loop needs its length and fade within the segment");
    }
    // The length whose continuation best resembles the loop's own head fades most evenly.
    std::size_t loop = settings.loopFrames;
    double best = -2.0;
    for (std::size_t length = settings.loopFrames - settings.searchFrames;
         length <= settings.loopFrames; ++length) {
        const double r = likeness(segment.data(), segment.data() + 2 * length, fade);
        if (r > best) {
            best = r;
            loop = length;
        }
    }
    const double r = std::clamp(best, kLowestLikeness, 1.0);

    SampleBuffer out;
    out.resize(2 * loop);
    std::copy(segment.begin() + static_cast<std::ptrdiff_t>(2 * fade),
              segment.begin() + static_cast<std::ptrdiff_t>(2 * loop),
              out.begin() + static_cast<std::ptrdiff_t>(2 * fade));
    for (std::size_t i = 0; i < fade; ++i) {
        // The head fades in while the recording's continuation past the loop's end fades out:
        // frame 0 follows frame loop - 1 exactly as the recording did.
        const double t = (static_cast<double>(i) + 0.5) / static_cast<double>(fade);
        const double in = std::sin(t * std::numbers::pi / 2);
        const double outGain = std::cos(t * std::numbers::pi / 2);
        // Power of the sum is in² + out² + 2·r·in·out of each stretch's: scale it back to one.
        const double norm = 1.0 / std::sqrt(1.0 + 2.0 * r * in * outGain);
        for (std::size_t c = 0; c < 2; ++c) {
            const double head = segment[2 * i + c];
            const double tail = segment[2 * (loop + i) + c];
            out[2 * i + c] = static_cast<float>((in * head + outGain * tail) * norm);
        }
    }
    return out;
}

SeamMeasures LoopCrossfade::measure(const SampleBuffer& loop, std::uint32_t sampleRate,
                                    std::size_t fadeFrames) {
    SeamMeasures m;
    const std::size_t frames = loop.size() / 2;
    if (frames < 2) return m;
    for (std::size_t c = 0; c < 2; ++c) {
        m.seamStep = std::max(m.seamStep, std::abs(loop[c] - loop[2 * (frames - 1) + c]));
        for (std::size_t i = 1; i < frames; ++i) {
            m.largestInnerStep =
                std::max(m.largestInnerStep, std::abs(loop[2 * i + c] - loop[2 * (i - 1) + c]));
        }
    }
    const double loopPower = meanPower(loop.data(), frames);
    m.loopRmsDb = toDb(loopPower);

    const auto window =
        std::max<std::size_t>(1, static_cast<std::size_t>(kWindowSeconds * sampleRate));
    const auto windowDb = [&](std::size_t start) {
        double energy = 0.0;
        for (std::size_t i = 0; i < window; ++i) {
            const std::size_t f = (start + i) % frames;
            energy += double{loop[2 * f]} * loop[2 * f] + double{loop[2 * f + 1]} * loop[2 * f + 1];
        }
        return toDb(energy / (2.0 * static_cast<double>(window))) - m.loopRmsDb;
    };
    m.seamLowestDb = m.innerLowestDb = 1e9;
    m.seamHighestDb = m.innerHighestDb = -1e9;
    const std::size_t hop = window / 2;
    for (std::size_t start = 0; start + window <= frames; start += hop) {
        const double level = windowDb(start);
        m.innerLowestDb = std::min(m.innerLowestDb, level);
        m.innerHighestDb = std::max(m.innerHighestDb, level);
    }
    // From a window before the wrap to the end of the crossfaded head.
    for (std::size_t offset = 0; offset <= fadeFrames + window; offset += hop) {
        const double level = windowDb((frames - window + offset) % frames);
        m.seamLowestDb = std::min(m.seamLowestDb, level);
        m.seamHighestDb = std::max(m.seamHighestDb, level);
    }
    return m;
}

}  // namespace velmora
