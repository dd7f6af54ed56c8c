#pragma once

#include <array>
#include <cstdint>

namespace velmora {

enum class FilterType : std::uint8_t { none = 0, equalizer = 1, biquadResonant = 2 };

// Parameters are addressed by attribute number. 0 is the wet mix of every filter (1 = only the
// filtered signal); the others depend on the type.
namespace filter_attribute {
inline constexpr int kWet = 0;
// Equaliser: band 1 (lowest) to band 8 gains, 0 to 4, 1 unchanged.
inline constexpr int kFirstBand = 1;
inline constexpr int kBandCount = 8;
// Biquad resonant.
inline constexpr int kBiquadType = 1;       // 0 low-pass, 1 high-pass, 2 band-pass
inline constexpr int kBiquadFrequency = 2;  // Hz, 10 to 16000
inline constexpr int kBiquadResonance = 3;  // Q, 0.1 to 20
}  // namespace filter_attribute

inline constexpr int kMaxFilterAttributes = 9;
inline constexpr int kMaxFiltersPerSound = 4;

// One filter of a sound or a voice: its type and every attribute value, already clamped.
struct FilterSettings {
    FilterType type = FilterType::none;
    std::array<float, kMaxFilterAttributes> values{};

    // The defaults a freshly attached filter starts with.
    static FilterSettings defaults(FilterType type) noexcept;
    // Number of attributes the type has (wet included); 0 for none.
    static int attributeCount(FilterType type) noexcept;
    // `value` clamped to the attribute's accepted range. Precondition: attribute is valid.
    static float clampAttribute(FilterType type, int attribute, float value) noexcept;
};

// The filters attached to a sound, in slot order.
struct FilterChainSettings {
    std::array<FilterSettings, kMaxFiltersPerSound> filters{};
    int count = 0;
};

}  // namespace velmora
