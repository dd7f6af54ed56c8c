#pragma once

#include <cstdint>

namespace velmora {

// How a bar's clicks are shaped beyond its beats: the beats that open a group after the first
// play the accent sound at a lighter level, and each beat may be divided into quieter clicks.
struct ClickPattern {
    static constexpr int kMaxClicksPerBeat = 4;
    // A group's first beat: between the bar's accent and a plain click (0.6 of the accent).
    static constexpr float kGroupAccentLevel = 0.6F;

    // Bit b set: beat b of the bar (from 0) opens a group. Bit 0 is ignored: the bar's first
    // beat has the full accent.
    std::uint32_t groupStarts = 0;
    // Clicks per beat, 1 to kMaxClicksPerBeat: the beat itself and evenly spaced clicks after it.
    int clicksPerBeat = 1;
    // Linear gain of the clicks between the beats, relative to the click's own level, 0 to 1.
    double subdivisionLevel = 0.5;

    bool operator==(const ClickPattern&) const = default;
};

}  // namespace velmora
