/*
 * Reads and writes the sections of a song's map, checking stored values on the way in. A list is
 * read entry by entry, and each entry either becomes a whole section or is dropped. Beat groups
 * that match the metre's own are kept as empty, so one grouping has one stored form.
 */
#include "models/song_section.h"

namespace velmora {
namespace {

// A number written as 120.0 is refused, as JSON holds it as a float. An unsigned value too large
// for int64 turns negative in the conversion, which the positive minimums used here refuse.
std::optional<std::int64_t> wholeNumberIn(const nlohmann::ordered_json& value, std::int64_t min,
                                          std::int64_t max) {
    if (!value.is_number_integer()) return std::nullopt;
    const auto number = value.get<std::int64_t>();
    if (number < min || number > max) return std::nullopt;
    return number;
}

// A UTF-8 continuation byte: 10xxxxxx.
bool continues(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

}  // namespace

// Counts lead bytes only. For 41 characters of two bytes each, the 41st starts at byte 80 with 40
// counted, so bytes 0 to 79 are kept.
std::string sectionNameWithinLimit(const std::string& name) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (continues(name[i])) continue;
        // Tested at the start of a character, never inside one, so the cut cannot split a UTF-8
        // sequence.
        if (characters == SongSection::kMaxNameLength) return name.substr(0, i);
        ++characters;
    }
    return name;
}

BeatGroups beatGroupsFromJson(const nlohmann::ordered_json& value, Metre metre) {
    if (!value.is_array()) return {};
    BeatGroups groups;
    for (const auto& group : value) {
        const std::optional<std::int64_t> beats = wholeNumberIn(group, 1, kMaxBeatsPerBar);
        // One bad member discards the whole array, as the remaining groups would no longer
        // describe the bar.
        if (!beats) return {};
        groups.push_back(static_cast<int>(*beats));
    }
    if (!groupsFit(groups, metre) || groups == metreInfo(metre).defaultGroups) return {};
    return groups;
}

BeatGroups SongSection::effectiveBeatGroups() const {
    return groupsFit(beatGroups, metre) ? beatGroups : metreInfo(metre).defaultGroups;
}

nlohmann::ordered_json SongSection::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["name"] = name;
    json["bars"] = bars;
    json["metre"] = std::string(metreInfo(metre).name);
    // Compares the effective groups, so stored ones that do not fit the metre are not written out.
    if (const BeatGroups groups = effectiveBeatGroups(); groups != metreInfo(metre).defaultGroups)
        json["beatGroups"] = groups;
    json["bpm"] = bpm;
    if (bpmEnd) json["bpmEnd"] = *bpmEnd;
    if (vamp) json["vamp"] = true;
    return json;
}

std::optional<SongSection> SongSection::fromJson(const nlohmann::ordered_json& entry) {
    if (!entry.is_object()) return std::nullopt;
    // The pointer returned refers into `entry` and copies nothing.
    const auto key = [&entry](const char* name) -> const nlohmann::ordered_json* {
        // null stands for a key not given, as in the other stored records.
        const auto found = entry.find(name);
        return found == entry.end() || found->is_null() ? nullptr : &*found;
    };
    SongSection section;
    if (const auto* name = key("name")) {
        if (!name->is_string()) return std::nullopt;
        section.name = sectionNameWithinLimit(name->get<std::string>());
    }
    const auto* bars = key("bars");
    const auto* metre = key("metre");
    const auto* bpm = key("bpm");
    if (!bars || !metre || !bpm || !metre->is_string()) return std::nullopt;
    const std::optional<std::int64_t> barCount = wholeNumberIn(*bars, kMinBars, kMaxBars);
    const std::optional<Metre> metreRead = metreNamed(metre->get<std::string>());
    const std::optional<std::int64_t> tempo = wholeNumberIn(*bpm, kMinBpm, kMaxBpm);
    if (!barCount || !metreRead || !tempo) return std::nullopt;
    section.bars = *barCount;
    section.metre = *metreRead;
    section.bpm = *tempo;
    // A bpmEnd that is present but bad drops the section rather than turning it into one with a
    // steady tempo.
    if (const auto* end = key("bpmEnd")) {
        section.bpmEnd = wholeNumberIn(*end, kMinBpm, kMaxBpm);
        if (!section.bpmEnd) return std::nullopt;
    }
    if (const auto* vamp = key("vamp")) {
        if (!vamp->is_boolean()) return std::nullopt;
        section.vamp = vamp->get<bool>();
    }
    // Must follow the reading of the metre, which the groups are checked against.
    if (const auto* groups = key("beatGroups"))
        section.beatGroups = beatGroupsFromJson(*groups, section.metre);
    return section;
}

std::vector<SongSection> SongSection::listFromJson(const nlohmann::ordered_json& array) {
    std::vector<SongSection> sections;
    if (!array.is_array()) return sections;
    for (const auto& entry : array) {
        // Counts the sections kept, not the entries seen: ten bad entries followed by 64 good ones
        // still give 64.
        if (sections.size() == kMaxPerSong) break;
        if (std::optional<SongSection> section = fromJson(entry)) sections.push_back(*section);
    }
    return sections;
}

}  // namespace velmora
