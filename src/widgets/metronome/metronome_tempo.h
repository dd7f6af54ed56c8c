#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace velmora {

// The tempo limits of the metronome panel, in beats per minute, and its typed-tempo rule.
class MetronomeTempo {
  public:
    static constexpr std::int64_t kMin = 40;
    static constexpr std::int64_t kMax = 240;

    static std::int64_t clamp(std::int64_t bpm);
    static bool inRange(std::int64_t bpm) { return bpm >= kMin && bpm <= kMax; }

    // The whole text as a decimal integer: optional sign, digits, surrounding white space
    // ignored. Anything else gives nothing. Numbers too long to hold saturate (and so fall
    // outside the tempo range).
    static std::optional<std::int64_t> parseTyped(const QString& text);
};

}  // namespace velmora
