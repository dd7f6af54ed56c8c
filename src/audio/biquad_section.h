#pragma once

#include <cstdint>

namespace velmora {

// Normalised second-order section: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
struct BiquadCoefficients {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// Direct form I history of one channel. Direct form I keeps only past inputs and outputs, real
// signal values, so coefficients can change between blocks without the internal state of the
// old filter turning into a burst under the new one.
struct BiquadHistory {
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    // The history an identity filter would have after the samples (older, newer).
    void primeAsIdentity(double older, double newer) noexcept {
        x2 = y2 = older;
        x1 = y1 = newer;
    }
};

// Filters one channel of an interleaved stereo block in place (stride 2). Double precision
// inside: low cut-offs put poles close to 1, where float recursion would add audible noise.
inline void processBiquad(const BiquadCoefficients& c, BiquadHistory& h, float* samples,
                          std::uint32_t frames) noexcept {
    double x1 = h.x1, x2 = h.x2, y1 = h.y1, y2 = h.y2;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double x = samples[2 * i];
        const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        samples[2 * i] = static_cast<float>(y);
    }
    h = {x1, x2, y1, y2};
}

}  // namespace velmora
