#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "models/parameter_table.h"

namespace velmora {

// The metronome panel's tempo rules: the table's tempo range and the typed-tempo rule.
class MetronomeTempo {
  public:
    static std::int64_t clamp(std::int64_t bpm) { return params::tempo.clampWhole(bpm); }
    static bool inRange(std::int64_t bpm) { return params::tempo.containsWhole(bpm); }

    // The whole text as a decimal integer: optional sign, digits, surrounding white space
    // ignored. Anything else gives nothing. Numbers too long to hold saturate (and so fall
    // outside the tempo range).
    static std::optional<std::int64_t> parseTyped(const QString& text);
};

}  // namespace velmora
