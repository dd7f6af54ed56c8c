#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "models/metre.h"

namespace velmora {

// One part of a song's map (an intro, a verse, a bridge): how many bars, in which metre, at
// which tempo, and whether the tempo changes gradually on the way or the part repeats until the
// musician moves on. A song with a map holds its first section's tempo and metre as its own.
struct SongSection {
    static constexpr std::size_t kMaxPerSong = 64;
    static constexpr std::size_t kMaxNameLength = 40;  // characters, not bytes
    static constexpr std::int64_t kMinBars = 1;
    static constexpr std::int64_t kMaxBars = 999;
    static constexpr std::int64_t kMinBpm = 40;
    static constexpr std::int64_t kMaxBpm = 240;

    std::string name;  // may be empty: an unnamed section
    std::int64_t bars = 1;
    Metre metre = Metre::fourFour;
    BeatGroups beatGroups;  // empty: the metre's own grouping
    std::int64_t bpm = 120;
    // The tempo the section reaches at its end, moving steadily from bpm; none: it stays.
    std::optional<std::int64_t> bpmEnd;
    bool vamp = false;  // repeats until released

    // The stored groups when they fit the metre, else the metre's own.
    BeatGroups effectiveBeatGroups() const;
    std::int64_t finalBpm() const { return bpmEnd.value_or(bpm); }

    // {"name", "bars", "metre", "beatGroups", "bpm", "bpmEnd", "vamp"}, the groups only when not
    // the metre's own, "bpmEnd" and "vamp" only when given.
    nlohmann::ordered_json toJson() const;
    // nullopt when the entry is not an object, "bars", "metre" or "bpm" is missing, or any key
    // holds a value of the wrong type or out of range: such a section is dropped alone, never the
    // song. Two keys are kinder: "beatGroups" that do not fit the metre are read as the metre's
    // own (as a song's are), and a name past kMaxNameLength is cut there, as the section's
    // timing matters more than the end of its label.
    static std::optional<SongSection> fromJson(const nlohmann::ordered_json& entry);
    // Up to kMaxPerSong good entries of an array, in order; anything else gives none.
    static std::vector<SongSection> listFromJson(const nlohmann::ordered_json& array);

    bool operator==(const SongSection&) const = default;
};

// The first `kMaxNameLength` characters of a UTF-8 text (all of it when shorter).
std::string sectionNameWithinLimit(const std::string& name);

// Groups read from a stored array: whole numbers 1..kMaxBeatsPerBar that add up to the metre's
// beats. Anything else, and the metre's own grouping, read as empty ("the metre's own").
BeatGroups beatGroupsFromJson(const nlohmann::ordered_json& value, Metre metre);

}  // namespace velmora
