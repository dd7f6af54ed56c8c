#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "models/metre.h"
#include "models/output_channel.h"
#include "models/parameter_table.h"
#include "models/song_section.h"

namespace velmora {

// Optional replacements for AppConfig::copyWith; an unset field keeps the copied value.
// noteId and metronomeOn are deliberately absent: they change only through the constructor.
struct AppConfigChanges {
    std::optional<std::int64_t> bpm;
    std::optional<bool> time68;
    std::optional<bool> accent;
    std::optional<OutputChannel> metChannel;
    std::optional<OutputChannel> padChannel;
    std::optional<std::int64_t> metVol;
    std::optional<std::int64_t> padVol;
    std::optional<std::int64_t> masterVol;
    std::optional<std::string> padFolder;
    std::optional<std::string> metroSound;
    std::optional<double> lowCut;
    std::optional<bool> softPad;
    // A new metre sets time68 to match and takes the metre's default groups unless beatGroups
    // is given too; time68 alone switches between 6/8 and 4/4.
    std::optional<Metre> metre;
    std::optional<BeatGroups> beatGroups;
    std::optional<Subdivision> subdivision;
    std::optional<std::int64_t> subdivisionVol;
    // A new map; one with sections also sets bpm, metre and groups to its first section's.
    std::optional<std::vector<SongSection>> sections;
    std::optional<bool> spokenGuide;
    std::optional<double> padFadeIn;
    std::optional<double> padFadeOut;
    std::optional<bool> padSwellOnChange;
};

// Every setting one song recalls. A value: copy it, never change a shared one in place.
// Volumes are whole percentages, lowCut the knob position, defaults and ranges as in the
// parameter table. Nothing is clamped here: the controls keep values in range and stored values
// are taken as they are.
struct AppConfig {
    std::int64_t bpm = params::tempo.wholeDefault();
    bool time68 = false;
    bool accent = false;
    OutputChannel metChannel = OutputChannel::both;
    OutputChannel padChannel = OutputChannel::both;
    std::int64_t metVol = params::clickLevel.wholeDefault();
    std::int64_t padVol = params::padLevel.wholeDefault();
    std::int64_t masterVol = params::masterLevel.wholeDefault();
    std::optional<std::string> noteId;
    std::optional<std::string> padFolder;
    bool metronomeOn = false;
    std::string metroSound = "beep";
    double lowCut = params::lowCut.defaultValue;
    bool softPad = false;
    // Beyond the fourteen fields: a metre other than 4/4 or 6/8, its beat groups (empty: the
    // metre's own), what divides each beat and the level of those clicks (percent of the click's).
    // time68 has the last word on 6/8: set alone, it makes the metre 6/8 or takes 6/8 away.
    Metre metre = Metre::fourFour;
    BeatGroups beatGroups;
    Subdivision subdivision = Subdivision::none;
    std::int64_t subdivisionVol = params::subdivisionLevel.wholeDefault();
    // The song's map, at most SongSection::kMaxPerSong sections; empty: the song has none and
    // clicks at bpm for ever. With one, bpm, metre, time68 and beatGroups are written as its first
    // section's, so a build that knows no maps still plays the song's start right.
    std::vector<SongSection> sections;
    // "Guia falado": in the bar before each section of the map, its name and the count of the
    // bar's last beats are said on the click's outputs. Off unless chosen; nothing without a map.
    bool spokenGuide = false;
    // The pad's rise from silence and fall to it (seconds, as the parameter table), and whether
    // a key change swells too (off: the old key fades under the new one at full level).
    double padFadeIn = params::padFadeIn.defaultValue;
    double padFadeOut = params::padFadeOut.defaultValue;
    bool padSwellOnChange = false;

    AppConfig copyWith(const AppConfigChanges& changes) const;

    // The metre the click plays: 6/8 whenever time68 is set, never 6/8 otherwise.
    Metre effectiveMetre() const;
    // The stored groups when they fit the metre, else the metre's default groups.
    BeatGroups effectiveBeatGroups() const;
    // Clicks per beat of the metre played (1: no subdivision).
    int clicksPerBeat() const;

    // All fourteen keys, in declaration order; absent texts are written as null. "metre",
    // "beatGroups", "subdivision" and "subdivisionVol" follow, each only when it differs from
    // what a file without it means, then "sections" when the song has a map, and the pad's
    // fades ("padFadeIn", "padFadeOut", "padSwellOnChange") each only when not the default.
    nlohmann::ordered_json toJson() const;
    // Strict about JSON types (throws JsonTypeError); missing or null keys take the defaults.
    // A record without "metChannel" is read in the older "stereo" form. The four later keys are
    // read leniently: a value of the wrong type or outside its set is read as its default;
    // "sections" too, a bad section being dropped alone (SongSection::listFromJson), and the
    // pad's fades (a number out of range is its default).
    static AppConfig fromJson(const nlohmann::ordered_json& object);

    // Equal as the songs play: a metre or groups the other fields override do not count.
    bool operator==(const AppConfig& other) const;
};

}  // namespace velmora
