/*
 * Looks up what a metre is and turns beat groupings into checks, bits and text. One constant
 * table, indexed by the enum's value, answers by metre and is scanned for a name; the click counts
 * and the grouping check read it through metreInfo(). Nothing here changes after it is built.
 */
#include "models/metre.h"

#include <string>

namespace velmora {
namespace {

const std::array<MetreInfo, kAllMetres.size()>& metreTable() {
    // Rows must stay in the order of Metre, since metreInfo() indexes by the enum's value. Built
    // on the first call and kept, so references into it stay valid.
    static const std::array<MetreInfo, kAllMetres.size()> table = {{
        {Metre::twoFour, "2/4", 2, false, {2}, {{2}}},
        {Metre::threeFour, "3/4", 3, false, {3}, {{3}}},
        {Metre::fourFour, "4/4", 4, false, {4}, {{4}}},
        {Metre::fiveFour, "5/4", 5, false, {3, 2}, {{3, 2}, {2, 3}}},
        {Metre::sixEight, "6/8", 6, true, {3, 3}, {{3, 3}}},
        {Metre::sevenEight, "7/8", 7, true, {2, 2, 3}, {{2, 2, 3}, {2, 3, 2}, {3, 2, 2}}},
        {Metre::nineEight, "9/8", 9, true, {3, 3, 3}, {{3, 3, 3}}},
        {Metre::twelveEight, "12/8", 12, true, {3, 3, 3, 3}, {{3, 3, 3, 3}}},
    }};
    return table;
}

// Same order as Subdivision, which indexes it.
constexpr std::array<std::string_view, kAllSubdivisions.size()> kSubdivisionNames = {
    "none", "eighths", "triplets", "sixteenths"};

}  // namespace

const MetreInfo& metreInfo(Metre metre) {
    return metreTable()[static_cast<std::size_t>(metre)];
}

// The match is exact, case and spaces included; an unknown name gives nullopt.
std::optional<Metre> metreNamed(std::string_view name) {
    for (const MetreInfo& info : metreTable())
        if (info.name == name) return info.metre;
    return std::nullopt;
}

std::string_view subdivisionName(Subdivision subdivision) {
    return kSubdivisionNames[static_cast<std::size_t>(subdivision)];
}

std::optional<Subdivision> subdivisionNamed(std::string_view name) {
    for (const Subdivision subdivision : kAllSubdivisions)
        if (subdivisionName(subdivision) == name) return subdivision;
    return std::nullopt;
}

int clicksPerQuarter(Metre metre) {
    return clicksPerQuarter(metreInfo(metre).eighthNotes);
}

int clicksPerBeat(Subdivision subdivision, Metre metre) {
    // Beats are already eighths here, so triplets and sixteenths fall back to 1.
    if (metreInfo(metre).eighthNotes) return subdivision == Subdivision::eighths ? 2 : 1;
    switch (subdivision) {
        case Subdivision::none:
            return 1;
        case Subdivision::eighths:
            return 2;
        case Subdivision::triplets:
            return 3;
        case Subdivision::sixteenths:
            return 4;
    }
    return 1;
}

bool groupsFit(const BeatGroups& groups, Metre metre) {
    if (groups.empty()) return false;
    long total = 0;
    for (const int group : groups) {
        // Without this, {5, -1} would pass as 4/4 by its sum alone.
        if (group < 1) return false;
        total += group;
    }
    return total == metreInfo(metre).beats;
}

unsigned groupStartBits(const BeatGroups& groups) {
    unsigned bits = 0;
    int beat = 0;
    // Stops before the last group, whose end is the next bar's start: {2, 2, 3} sets bits 2 and 4,
    // giving 20. Empty or single groups give 0.
    for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
        beat += groups[i];
        // Keeps the shift within the bar's possible beats, even for groups that groupsFit() would
        // refuse.
        if (beat > 0 && beat < kMaxBeatsPerBar) bits |= 1U << static_cast<unsigned>(beat);
    }
    return bits;
}

std::string groupsText(const BeatGroups& groups) {
    std::string text;
    for (const int group : groups) {
        if (!text.empty()) text += '+';
        text += std::to_string(group);
    }
    return text;
}

}  // namespace velmora
