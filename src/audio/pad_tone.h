#pragma once

#include <array>

#include "filter_settings.h"

namespace velmora {

// The pad's tone shaping as the musician sets it: LO CUT thins out the lows through the
// equaliser's two lowest bands, SOFT closes a low-pass from 16000 to 2500 Hz.
struct PadTone {
    static constexpr double kSoftCutoffHz = 2500.0;
    static constexpr double kOpenCutoffHz = 16000.0;

    double lowCut = 0.0;  // 0 to 1
    bool soft = false;

    // Gains of bands 1 to 8 for a LO CUT position: flat up to 0.01, then band 1 falls to 0 by
    // 0.5 and band 2 by 1.0.
    static std::array<double, 8> equalizerGains(double lowCut);
    // The voice's filter chain: the equaliser, then the low-pass.
    FilterChainSettings filters() const;

    bool operator==(const PadTone&) const = default;
};

}  // namespace velmora
