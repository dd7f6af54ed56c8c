#pragma once

#include <cstdint>
#include <cstring>

namespace velmora {

// Normalised second-order section: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
struct BiquadCoefficients {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// Left and right side by side: one section filters both channels in the same instructions.
using StereoDouble = double __attribute__((vector_size(16)));
using StereoFloat = float __attribute__((vector_size(8)));

// Direct form I history of both channels. Direct form I keeps only past inputs and outputs,
// real signal values, so coefficients can change between blocks without the internal state of
// the old filter turning into a burst under the new one.
struct BiquadHistory {
    StereoDouble x1{}, x2{}, y1{}, y2{};

    // The history an identity filter would have after the frames (older, newer).
    void primeAsIdentity(StereoDouble older, StereoDouble newer) noexcept {
        x2 = y2 = older;
        x1 = y1 = newer;
    }
};

inline StereoDouble loadFrame(const float* frame) noexcept {
    StereoFloat pair;
    std::memcpy(&pair, frame, sizeof pair);
    return __builtin_convertvector(pair, StereoDouble);
}

inline void storeFrame(float* frame, StereoDouble value) noexcept {
    const StereoFloat pair = __builtin_convertvector(value, StereoFloat);
    std::memcpy(frame, &pair, sizeof pair);
}

// A voice's filters work on its block in double precision from the first section to the last:
// the samples are widened once on the way in and narrowed once on the way out.
inline void widenFrames(const float* samples, StereoDouble* signal, std::uint32_t frames) noexcept {
    for (std::uint32_t i = 0; i < frames; ++i) signal[i] = loadFrame(samples + 2 * i);
}

inline void narrowFrames(const StereoDouble* signal, float* samples,
                         std::uint32_t frames) noexcept {
    for (std::uint32_t i = 0; i < frames; ++i) storeFrame(samples + 2 * i, signal[i]);
}

// Filters a block of stereo frames in place. Double precision: low cut-offs put poles close to
// 1, where float recursion would add audible noise.
void processBiquad(const BiquadCoefficients& c, BiquadHistory& h, StereoDouble* signal,
                   std::uint32_t frames) noexcept;

// Two sections in cascade, first `c1` then `c2`, in one pass over the block. In a cascade the
// second section's input history is the first one's output history, so it is kept once.
void processBiquadPair(const BiquadCoefficients& c1, BiquadHistory& h1,
                       const BiquadCoefficients& c2, BiquadHistory& h2, StereoDouble* signal,
                       std::uint32_t frames) noexcept;

}  // namespace velmora
