#pragma once

#include <array>
#include <cstdint>

#include "biquad_section.h"

namespace velmora {

// The eight equaliser bands. Band 1 is a low shelf below 125 Hz and band 8 a high shelf above
// 8 kHz; bands 2 to 7 are one octave each from 125 Hz to 8 kHz, so bands 1 and 2 hold the lows
// under 250 Hz that a pad's low cut thins out. Each band is a Butterworth band-gain filter:
// gain g inside the band, 1 outside, g^2 midway in power at the edges; g = 1 is the identity.
struct EqualizerBand {
    double lowEdgeHz;   // 0 for the low shelf
    double highEdgeHz;  // 0 for the high shelf (reaches Nyquist)
};

inline constexpr std::array<EqualizerBand, 8> kEqualizerBands = {{
    {0.0, 125.0},
    {125.0, 250.0},
    {250.0, 500.0},
    {500.0, 1000.0},
    {1000.0, 2000.0},
    {2000.0, 4000.0},
    {4000.0, 8000.0},
    {8000.0, 0.0},
}};

// Shelves are 12th order and inner bands 8th order: steep enough that a band at gain 0 is
// cut by more than 40 dB over its core while its neighbours stay within a fraction of a dB.
inline constexpr int kShelfOrder = 6;     // analogue prototype order (sections of 2)
inline constexpr int kBandPassOrder = 4;  // prototype order; the band-pass transform doubles it
inline constexpr int kMaxBandSections = 4;

struct EqualizerBandDesign {
    std::array<BiquadCoefficients, kMaxBandSections> sections{};
    int sectionCount = 0;  // 0: the band is the identity
};

// Coefficients of band `band` (0-based) at `gain` (0 to 4). Pure computation with no
// allocation, so the audio thread may call it when a gain changes.
EqualizerBandDesign designEqualizerBand(int band, double gain, double sampleRate) noexcept;

// Where the band's gain applies in full: 40 Hz for the low shelf, 16 kHz for the high shelf
// (or 0.4 of the rate when that is lower), the band-pass centre otherwise. Used to measure it.
double equalizerBandProbeHz(int band, double sampleRate) noexcept;

}  // namespace velmora
