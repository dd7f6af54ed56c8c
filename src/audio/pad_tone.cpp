/*
 * Turns the two tone settings into a voice's filter chain. The low cut becomes eight equaliser
 * gains, and the soft switch picks the low-pass cutoff. Both filters start from their defaults,
 * and each value written passes through the filter's own clamp.
 */
#include "pad_tone.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

constexpr double kLowCutFlatUpTo = 0.01;
constexpr int kLowCutBands = 2;  // only bands 1 and 2 respond to LO CUT
constexpr float kLowPassType = 0.0F;
constexpr float kLowPassResonance = 1.0F;

}  // namespace

std::array<double, 8> PadTone::equalizerGains(double lowCut) {
    std::array<double, 8> gains;
    gains.fill(1.0);
    // Written as a negation so that NaN, which fails every comparison, also gives flat gains.
    if (!(lowCut > kLowCutFlatUpTo)) return gains;
    // At 0.3, band 1 gets 0.4 and band 2 is capped at 1; at 0.75 they get 0 and 0.5.
    for (int band = 1; band <= kLowCutBands; ++band)
        gains[static_cast<std::size_t>(band - 1)] =
            std::max(0.0, std::min(1.0, band - 2.0 * lowCut));
    return gains;
}

FilterChainSettings PadTone::filters() const {
    FilterChainSettings chain;
    FilterSettings equalizer = FilterSettings::defaults(FilterType::equalizer);
    const std::array<double, 8> gains = equalizerGains(lowCut);
    for (int band = 0; band < filter_attribute::kBandCount; ++band) {
        const int attribute = filter_attribute::kFirstBand + band;
        equalizer.values[static_cast<std::size_t>(attribute)] = FilterSettings::clampAttribute(
            FilterType::equalizer, attribute,
            static_cast<float>(gains[static_cast<std::size_t>(band)]));
    }
    FilterSettings lowPass = FilterSettings::defaults(FilterType::biquadResonant);
    const auto set = [&lowPass](int attribute, float value) {
        lowPass.values[static_cast<std::size_t>(attribute)] =
            FilterSettings::clampAttribute(FilterType::biquadResonant, attribute, value);
    };
    set(filter_attribute::kBiquadType, kLowPassType);
    set(filter_attribute::kBiquadFrequency,
        static_cast<float>(soft ? kSoftCutoffHz : kOpenCutoffHz));
    set(filter_attribute::kBiquadResonance, kLowPassResonance);
    // The low-pass stays in the chain when soft is off, so switching changes only its cutoff, not
    // the chain's layout.
    chain.filters[0] = equalizer;
    chain.filters[1] = lowPass;
    chain.count = 2;
    return chain;
}

}  // namespace velmora
