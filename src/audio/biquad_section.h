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

// Filters an interleaved stereo block in place. Double precision inside: low cut-offs put poles
// close to 1, where float recursion would add audible noise.
inline void processBiquad(const BiquadCoefficients& c, BiquadHistory& h, float* samples,
                          std::uint32_t frames) noexcept {
    const StereoDouble b0 = {c.b0, c.b0}, b1 = {c.b1, c.b1}, b2 = {c.b2, c.b2};
    const StereoDouble a1 = {c.a1, c.a1}, a2 = {c.a2, c.a2};
    StereoDouble x1 = h.x1, x2 = h.x2, y1 = h.y1, y2 = h.y2;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const StereoDouble x = loadFrame(samples + 2 * i);
        const StereoDouble y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        storeFrame(samples + 2 * i, y);
    }
    h = {x1, x2, y1, y2};
}

}  // namespace velmora
