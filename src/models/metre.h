#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora {

// The metres a song can be in. A /4 metre clicks each beat at the shown tempo; a /8 metre
// clicks each eighth note at twice the shown tempo, so 6/8 keeps its six clicks to the bar.
enum class Metre {
    twoFour,
    threeFour,
    fourFour,
    fiveFour,
    sixEight,
    sevenEight,
    nineEight,
    twelveEight
};

// What divides each beat: extra clicks between the beats, quieter than the beats.
enum class Subdivision { none, eighths, triplets, sixteenths };

// The beats of a bar in groups, first group first (7/8 as 2+2+3 is {2, 2, 3}).
using BeatGroups = std::vector<int>;

struct MetreInfo {
    Metre metre;
    std::string_view name;  // as shown and stored: "7/8"
    int beats;              // clicks to the bar
    bool eighthNotes;       // clicks are eighth notes, at twice the shown tempo
    BeatGroups defaultGroups;
    // The groupings a musician can pick; only the default where there is no choice.
    std::vector<BeatGroups> groupChoices;
};

inline constexpr std::array<Metre, 8> kAllMetres = {
    Metre::twoFour,  Metre::threeFour,  Metre::fourFour,  Metre::fiveFour,
    Metre::sixEight, Metre::sevenEight, Metre::nineEight, Metre::twelveEight};

inline constexpr std::array<Subdivision, 4> kAllSubdivisions = {
    Subdivision::none, Subdivision::eighths, Subdivision::triplets, Subdivision::sixteenths};

// The most beats any metre has: the beat lamps and the spoken count go this far.
inline constexpr int kMaxBeatsPerBar = 12;

const MetreInfo& metreInfo(Metre metre);
std::optional<Metre> metreNamed(std::string_view name);

std::string_view subdivisionName(Subdivision subdivision);
std::optional<Subdivision> subdivisionNamed(std::string_view name);

// Clicks to a quarter note of the shown tempo: a metre of eighth notes (/8) clicks twice per
// quarter note, at twice the shown tempo; the others once.
constexpr int clicksPerQuarter(bool eighthNotes) {
    return eighthNotes ? 2 : 1;
}
int clicksPerQuarter(Metre metre);

// Clicks per beat: in a /8 metre only eighths divide (each eighth in two); the others count as
// none there.
int clicksPerBeat(Subdivision subdivision, Metre metre);

// Whether `groups` is a grouping of the metre's beats: positive parts that add up to its count.
bool groupsFit(const BeatGroups& groups, Metre metre);
// Bit b set: beat b (from 0) begins a group other than the first.
unsigned groupStartBits(const BeatGroups& groups);
// "2+2+3"
std::string groupsText(const BeatGroups& groups);

}  // namespace velmora
