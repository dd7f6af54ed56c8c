#pragma once

#include <cstdint>

#include "audio/click_pattern.h"

namespace velmora {

// One section of a song's click map as the click plays it. Tempos count quarter notes, as a
// song's tempo does; in a metre of eighths each click is an eighth, at twice that tempo.
struct ClickMapSection {
    std::uint32_t bars = 1;  // at least 1
    int beatsPerBar = 4;     // clicks to the bar, not counting the divisions of a beat
    bool eighthNotes = false;
    ClickPattern pattern;  // group starts, and the clicks each beat is divided into
    double bpm = 120;      // at the section's first beat
    // At its end. Different from bpm: the tempo moves steadily from one to the other through the
    // section, within each beat as well, so every beat lasts as long as that moving tempo gives.
    double bpmEnd = 120;
    bool vamp = false;  // plays again and again until released

    bool operator==(const ClickMapSection&) const = default;
};

}  // namespace velmora
