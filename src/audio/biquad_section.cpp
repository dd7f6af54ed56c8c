/*
 * Runs second-order recursive filters over a stereo block, one section or two in cascade. Each
 * function copies the caller's history into locals, walks the frames in order and writes the
 * history back at the end, so the next block continues where this one stopped. The functions keep
 * no state of their own.
 */
#include "biquad_section.h"

#include "simd_kernel.h"

namespace velmora {

VELMORA_SIMD_KERNEL void processBiquad(const BiquadCoefficients& c, BiquadHistory& h,
                                       StereoDouble* signal, std::uint32_t frames) noexcept {
    const StereoDouble b0 = {c.b0, c.b0}, b1 = {c.b1, c.b1}, b2 = {c.b2, c.b2};
    const StereoDouble a1 = {c.a1, c.a1}, a2 = {c.a2, c.a2};
    StereoDouble x1 = h.x1, x2 = h.x2, y1 = h.y1, y2 = h.y2;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const StereoDouble x = signal[i];
        const StereoDouble y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // Older values move first; the other order would put the new input in both slots.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        signal[i] = y;
    }
    h = {x1, x2, y1, y2};
}

VELMORA_SIMD_KERNEL void processBiquadPair(const BiquadCoefficients& c1, BiquadHistory& h1,
                                           const BiquadCoefficients& c2, BiquadHistory& h2,
                                           StereoDouble* signal, std::uint32_t frames) noexcept {
    const StereoDouble p0 = {c1.b0, c1.b0}, p1 = {c1.b1, c1.b1}, p2 = {c1.b2, c1.b2};
    const StereoDouble pa1 = {c1.a1, c1.a1}, pa2 = {c1.a2, c1.a2};
    const StereoDouble q0 = {c2.b0, c2.b0}, q1 = {c2.b1, c2.b1}, q2 = {c2.b2, c2.b2};
    const StereoDouble qa1 = {c2.a1, c2.a1}, qa2 = {c2.a2, c2.a2};
    // h2's stored inputs are not read: h1's outputs stand in for them.
    StereoDouble x1 = h1.x1, x2 = h1.x2, m1 = h1.y1, m2 = h1.y2, y1 = h2.y1, y2 = h2.y2;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const StereoDouble x = signal[i];
        const StereoDouble m = p0 * x + p1 * x1 + p2 * x2 - pa1 * m1 - pa2 * m2;
        // Needs m1 and m2 from the earlier frames, so it runs before they shift.
        const StereoDouble y = q0 * m + q1 * m1 + q2 * m2 - qa1 * y1 - qa2 * y2;
        x2 = x1;
        x1 = x;
        m2 = m1;
        m1 = m;
        y2 = y1;
        y1 = y;
        signal[i] = y;
    }
    h1 = {x1, x2, m1, m2};
    // h2's inputs are refreshed too, so processBiquad can carry on with either section alone.
    h2 = {m1, m2, y1, y2};
}

}  // namespace velmora
