#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmora {

// The musician's numeric settings, each with the one range every control, reader and command
// keeps it in. Any thread: the table is constant.
enum class ParameterId {
    tempo,
    clickLevel,
    padLevel,
    masterLevel,
    subdivisionLevel,
    lowCut,
    padFadeIn,
    padFadeOut,
};

enum class ParameterUnit {
    quarterNotesPerMinute,  // the shown tempo; a /8 metre clicks twice as often (clicksPerQuarter)
    percent,                // a level as stored and shown; linear gain is percent / 100
    knobPosition,           // 0..1 along the knob's travel
    seconds,
};

struct Parameter {
    ParameterId id;
    std::string_view key;  // the song's JSON key
    double minimum;
    double maximum;
    double defaultValue;
    ParameterUnit unit;

    // Within the range; not a number counts as the minimum, so nothing undefined reaches a mix.
    constexpr double clamp(double value) const {
        return value != value ? minimum : std::clamp(value, minimum, maximum);
    }
    constexpr std::int64_t clampWhole(std::int64_t value) const {
        return std::clamp(value, wholeMinimum(), wholeMaximum());
    }
    constexpr bool containsWhole(std::int64_t value) const {
        return value >= wholeMinimum() && value <= wholeMaximum();
    }
    constexpr std::int64_t wholeMinimum() const { return static_cast<std::int64_t>(minimum); }
    constexpr std::int64_t wholeMaximum() const { return static_cast<std::int64_t>(maximum); }
    constexpr std::int64_t wholeDefault() const { return static_cast<std::int64_t>(defaultValue); }

    // Levels only: the one way from a percent (clamped) to the linear gain the audio core
    // multiplies by, and back for display. Whole percents come out as exactly percent / 100.
    constexpr double gain(double percent) const { return clamp(percent) / kPercentPerGain; }
    static constexpr double percentOf(double gain) { return gain * kPercentPerGain; }
    // Any gain an audio source takes: 0 (silent) to 1 (as recorded); not a number is silent.
    static constexpr double clampGain(double gain) {
        return gain != gain ? 0.0 : std::clamp(gain, 0.0, 1.0);
    }

    static constexpr double kPercentPerGain = 100.0;
};

inline constexpr std::array<Parameter, 8> kParameters = {{
    {ParameterId::tempo, "bpm", 40, 240, 68, ParameterUnit::quarterNotesPerMinute},
    {ParameterId::clickLevel, "metVol", 0, 100, 70, ParameterUnit::percent},
    {ParameterId::padLevel, "padVol", 0, 100, 45, ParameterUnit::percent},
    {ParameterId::masterLevel, "masterVol", 0, 100, 90, ParameterUnit::percent},
    // Percent of the click's own level.
    {ParameterId::subdivisionLevel, "subdivisionVol", 0, 100, 50, ParameterUnit::percent},
    {ParameterId::lowCut, "lowCut", 0.0, 1.0, 0.0, ParameterUnit::knobPosition},
    // The pad's rise from silence and its fall to it; the floor is the key change's crossfade.
    {ParameterId::padFadeIn, "padFadeIn", 0.35, 20.0, 0.35, ParameterUnit::seconds},
    {ParameterId::padFadeOut, "padFadeOut", 0.35, 20.0, 0.35, ParameterUnit::seconds},
}};

// Each entry sits at its id's position, so parameter() is a plain index.
static_assert([] {
    for (std::size_t i = 0; i < kParameters.size(); ++i)
        if (static_cast<std::size_t>(kParameters[i].id) != i) return false;
    return true;
}());

constexpr const Parameter& parameter(ParameterId id) {
    return kParameters[static_cast<std::size_t>(id)];
}

// The entries by name, for the call sites: params::tempo.clampWhole(bpm).
namespace params {
inline constexpr const Parameter& tempo = parameter(ParameterId::tempo);
inline constexpr const Parameter& clickLevel = parameter(ParameterId::clickLevel);
inline constexpr const Parameter& padLevel = parameter(ParameterId::padLevel);
inline constexpr const Parameter& masterLevel = parameter(ParameterId::masterLevel);
inline constexpr const Parameter& subdivisionLevel = parameter(ParameterId::subdivisionLevel);
inline constexpr const Parameter& lowCut = parameter(ParameterId::lowCut);
inline constexpr const Parameter& padFadeIn = parameter(ParameterId::padFadeIn);
inline constexpr const Parameter& padFadeOut = parameter(ParameterId::padFadeOut);
}  // namespace params

}  // namespace velmora
