/*
 * Supplies the starting values, attribute counts and accepted ranges of the filter types. One
 * attribute number means different things in different types, so the type decides which default or
 * range applies, except for the wet mix, which is handled alike for all.
 */
#include "filter_settings.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

constexpr float kMaxBandGain = 4.0f;
constexpr float kMinFrequency = 10.0f;
constexpr float kMaxFrequency = 16000.0f;
constexpr float kMinResonance = 0.1f;
constexpr float kMaxResonance = 20.0f;
constexpr float kMaxBiquadType = 2.0f;

}  // namespace

FilterSettings FilterSettings::defaults(FilterType type) noexcept {
    FilterSettings settings;
    settings.type = type;
    settings.values.fill(0.0f);
    settings.values[filter_attribute::kWet] = 1.0f;
    if (type == FilterType::equalizer) {
        for (int band = 0; band < filter_attribute::kBandCount; ++band)
            settings.values[static_cast<std::size_t>(filter_attribute::kFirstBand + band)] = 1.0f;
    } else if (type == FilterType::biquadResonant) {
        settings.values[filter_attribute::kBiquadType] = 0.0f;
        settings.values[filter_attribute::kBiquadFrequency] = kMaxFrequency;
        settings.values[filter_attribute::kBiquadResonance] = 1.0f;
    }
    return settings;
}

int FilterSettings::attributeCount(FilterType type) noexcept {
    switch (type) {
        case FilterType::equalizer:
            // The wet mix plus eight bands makes 9, which fills the values array completely.
            return 1 + filter_attribute::kBandCount;
        case FilterType::biquadResonant:
            return 4;
        case FilterType::none:
            break;
    }
    return 0;
}

float FilterSettings::clampAttribute(FilterType type, int attribute, float value) noexcept {
    if (!(value == value)) value = 0.0f;  // NaN would poison the filter state for good
    if (attribute == filter_attribute::kWet) return std::clamp(value, 0.0f, 1.0f);
    if (type == FilterType::equalizer) return std::clamp(value, 0.0f, kMaxBandGain);
    switch (attribute) {
        case filter_attribute::kBiquadType:
            // Clamping first and rounding after leaves just 0, 1 or 2: 1.4 becomes 1, and 7 is cut
            // to 2.
            return std::round(std::clamp(value, 0.0f, kMaxBiquadType));
        case filter_attribute::kBiquadFrequency:
            return std::clamp(value, kMinFrequency, kMaxFrequency);
        // Resonance is the attribute left over here, so a wrong number would get the resonance
        // range too; hence the precondition that the attribute is valid.
        default:
            return std::clamp(value, kMinResonance, kMaxResonance);
    }
}

}  // namespace velmora
