/*
 * Reads, writes, copies and compares the settings of one song. fromJson, toJson and a copyWith
 * given a new map lay the first section over bpm, metre, time68 and beatGroups, so that the map
 * and those fields agree. time68 and metre overlap, so the metre played is asked of effectiveMetre
 * and its groups of effectiveBeatGroups. A new setting has to be carried through operator==,
 * toJson and fromJson, and through copyWith if it may change there.
 */
#include "models/app_config.h"

#include "models/json_fields.h"
#include "models/json_type_error.h"

namespace velmora {
namespace {

// The keys later builds added are never a reason to lose a song: whatever does not fit is read
// as its default, so a file from an older or newer build keeps its setlist.
void readRhythm(const nlohmann::ordered_json& object, AppConfig& config) {
    // A missing key and a value that is not a string both give an empty text, so neither throws,
    // unlike the json_fields readers.
    const auto text = [&object](const char* key) -> std::string {
        const auto found = object.find(key);
        return found != object.end() && found->is_string() ? found->get<std::string>() : "";
    };
    // A metre named in the file outranks time68 and resets it: "7/8" beside a true time68 gives
    // 7/8 with time68 false. Without a readable name the metre follows time68, so fromJson must
    // read time68 before calling this function.
    if (const std::optional<Metre> metre = metreNamed(text("metre"))) {
        config.metre = *metre;
        config.time68 = *metre == Metre::sixEight;
    } else {
        config.metre = config.time68 ? Metre::sixEight : Metre::fourFour;
    }
    // The metre's own grouping is kept as "none given", as a song that never chose one.
    if (const auto groups = object.find("beatGroups"); groups != object.end())
        config.beatGroups = beatGroupsFromJson(*groups, config.metre);
    config.subdivision = subdivisionNamed(text("subdivision")).value_or(Subdivision::none);
    const auto guide = object.find("spokenGuide");
    config.spokenGuide = guide != object.end() && guide->is_boolean() && guide->get<bool>();
    if (const auto level = object.find("subdivisionVol");
        level != object.end() && level->is_number_integer()) {
        const auto percent = level->get<std::int64_t>();
        // A level outside the table's range is dropped, not clamped, and the default already in
        // config stays.
        if (params::subdivisionLevel.containsWhole(percent)) config.subdivisionVol = percent;
    }
}

void readPadFades(const nlohmann::ordered_json& object, AppConfig& config) {
    // The key comes from the parameter table while toJson spells it out, so the two must agree. A
    // number out of range becomes the default, not the nearest limit.
    const auto seconds = [&object](const Parameter& parameter) {
        const auto found = object.find(std::string(parameter.key));
        if (found == object.end() || !found->is_number()) return parameter.defaultValue;
        const double value = found->get<double>();
        return value >= parameter.minimum && value <= parameter.maximum ? value
                                                                        : parameter.defaultValue;
    };
    config.padFadeIn = seconds(params::padFadeIn);
    config.padFadeOut = seconds(params::padFadeOut);
    const auto swell = object.find("padSwellOnChange");
    config.padSwellOnChange = swell != object.end() && swell->is_boolean() && swell->get<bool>();
}

// The fields an older build plays, taken from the first section of the map.
AppConfig holdingFirstSection(AppConfig config) {
    if (config.sections.empty()) return config;
    const SongSection& first = config.sections.front();
    config.bpm = first.bpm;
    config.metre = first.metre;
    // time68 moves with the metre: left false under a 6/8 section, it would make effectiveMetre
    // answer 4/4.
    config.time68 = first.metre == Metre::sixEight;
    config.beatGroups = first.beatGroups;
    return config;
}

}  // namespace

Metre AppConfig::effectiveMetre() const {
    // A stored 6/8 without time68 counts as 4/4, and a stored 7/8 with time68 set counts as 6/8.
    if (time68) return Metre::sixEight;
    return metre == Metre::sixEight ? Metre::fourFour : metre;
}

BeatGroups AppConfig::effectiveBeatGroups() const {
    const Metre played = effectiveMetre();
    // The fit is tested against the metre played, so groups that suit only an overridden metre
    // give way to the defaults.
    return groupsFit(beatGroups, played) ? beatGroups : metreInfo(played).defaultGroups;
}

bool AppConfig::operator==(const AppConfig& other) const {
    // lowCut and the fades are compared exactly, so a config whose lowCut is not a number is
    // unequal even to itself.
    return bpm == other.bpm && time68 == other.time68 && accent == other.accent &&
           metChannel == other.metChannel && padChannel == other.padChannel &&
           metVol == other.metVol && padVol == other.padVol && masterVol == other.masterVol &&
           noteId == other.noteId && padFolder == other.padFolder &&
           metronomeOn == other.metronomeOn && metroSound == other.metroSound &&
           lowCut == other.lowCut && softPad == other.softPad &&
           effectiveMetre() == other.effectiveMetre() &&
           effectiveBeatGroups() == other.effectiveBeatGroups() &&
           subdivision == other.subdivision && subdivisionVol == other.subdivisionVol &&
           sections == other.sections && spokenGuide == other.spokenGuide &&
           padFadeIn == other.padFadeIn && padFadeOut == other.padFadeOut &&
           padSwellOnChange == other.padSwellOnChange;
}

int AppConfig::clicksPerBeat() const {
    // The namespace is spelled out because the member's own name hides the free function.
    return velmora::clicksPerBeat(subdivision, effectiveMetre());
}

AppConfig AppConfig::copyWith(const AppConfigChanges& changes) const {
    AppConfig copy = *this;
    copy.bpm = changes.bpm.value_or(bpm);
    copy.time68 = changes.time68.value_or(time68);
    copy.accent = changes.accent.value_or(accent);
    copy.metChannel = changes.metChannel.value_or(metChannel);
    copy.padChannel = changes.padChannel.value_or(padChannel);
    copy.metVol = changes.metVol.value_or(metVol);
    copy.padVol = changes.padVol.value_or(padVol);
    copy.masterVol = changes.masterVol.value_or(masterVol);
    if (changes.padFolder) copy.padFolder = changes.padFolder;
    copy.metroSound = changes.metroSound.value_or(metroSound);
    copy.lowCut = changes.lowCut.value_or(lowCut);
    copy.softPad = changes.softPad.value_or(softPad);
    if (changes.metre) {
        copy.time68 = *changes.metre == Metre::sixEight;
        // Groups go only when the metre played really changes: choosing 7/8 again keeps the song's
        // own 7/8 groups. The comparison asks this object, because copy may already hold a new
        // time68.
        if (*changes.metre != effectiveMetre()) copy.beatGroups.clear();
        copy.metre = *changes.metre;
    } else if (changes.time68 && *changes.time68 != (effectiveMetre() == Metre::sixEight)) {
        // Reached only when time68 takes the song into or out of 6/8. A false time68 on a 7/8 song
        // changes nothing, so the 7/8 and its groups stay.
        copy.metre = *changes.time68 ? Metre::sixEight : Metre::fourFour;
        copy.beatGroups.clear();
    }
    // Comes after the clearing above, so groups given together with a new metre are kept.
    if (changes.beatGroups) copy.beatGroups = *changes.beatGroups;
    copy.subdivision = changes.subdivision.value_or(subdivision);
    copy.subdivisionVol = changes.subdivisionVol.value_or(subdivisionVol);
    copy.spokenGuide = changes.spokenGuide.value_or(spokenGuide);
    copy.padFadeIn = changes.padFadeIn.value_or(padFadeIn);
    copy.padFadeOut = changes.padFadeOut.value_or(padFadeOut);
    copy.padSwellOnChange = changes.padSwellOnChange.value_or(padSwellOnChange);
    // Comes last so that the first section wins over a bpm, metre or groups given in the same
    // change. An empty map removes the sections and leaves those fields alone.
    if (changes.sections) {
        copy.sections = *changes.sections;
        copy = holdingFirstSection(copy);
    }
    return copy;
}

nlohmann::ordered_json AppConfig::toJson() const {
    // When the fields have drifted from the map, as after copyWith with a bpm alone, the first
    // section's values are written. The recursion goes one level deep, because held already
    // matches its own first section.
    if (const AppConfig held = holdingFirstSection(*this);
        held.bpm != bpm || held.effectiveMetre() != effectiveMetre() ||
        held.effectiveBeatGroups() != effectiveBeatGroups())
        return held.toJson();
    const auto optionalText = [](const std::optional<std::string>& text) {
        return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["bpm"] = bpm;
    json["time68"] = time68;
    json["accent"] = accent;
    json["metChannel"] = outputChannelCode(metChannel);
    json["padChannel"] = outputChannelCode(padChannel);
    json["metVol"] = metVol;
    json["padVol"] = padVol;
    json["masterVol"] = masterVol;
    json["noteId"] = optionalText(noteId);
    json["padFolder"] = optionalText(padFolder);
    json["metronomeOn"] = metronomeOn;
    json["metroSound"] = metroSound;
    // A double keeps its fraction when dumped, so 0 is written as 0.0.
    json["lowCut"] = lowCut;
    json["softPad"] = softPad;
    // time68 already tells 4/4 from 6/8, so only another metre is named: 7/8 gives a false time68
    // and "metre" as "7/8".
    const Metre played = effectiveMetre();
    if (played != Metre::fourFour && played != Metre::sixEight)
        json["metre"] = std::string(metreInfo(played).name);
    if (const BeatGroups groups = effectiveBeatGroups(); groups != metreInfo(played).defaultGroups)
        json["beatGroups"] = groups;
    if (subdivision != Subdivision::none)
        json["subdivision"] = std::string(subdivisionName(subdivision));
    if (subdivisionVol != params::subdivisionLevel.wholeDefault())
        json["subdivisionVol"] = subdivisionVol;
    if (!sections.empty()) {
        json["sections"] = nlohmann::ordered_json::array();
        for (const SongSection& section : sections) json["sections"].push_back(section.toJson());
    }
    if (spokenGuide) json["spokenGuide"] = true;
    if (padFadeIn != params::padFadeIn.defaultValue) json["padFadeIn"] = padFadeIn;
    if (padFadeOut != params::padFadeOut.defaultValue) json["padFadeOut"] = padFadeOut;
    if (padSwellOnChange) json["padSwellOnChange"] = true;
    return json;
}

AppConfig AppConfig::fromJson(const nlohmann::ordered_json& object) {
    namespace field = json_fields;
    if (!object.is_object()) throw JsonTypeError("a song configuration must be a JSON object");
    AppConfig config;
    // The presence of metChannel decides the form for both channels: with it, a missing padChannel
    // is read as code 0 and "stereo" is not looked at.
    if (object.contains("metChannel")) {
        config.metChannel = outputChannelFromCode(field::integer(object, "metChannel").value_or(0));
        config.padChannel = outputChannelFromCode(field::integer(object, "padChannel").value_or(0));
    } else {
        const auto stereo = object.find("stereo");
        const bool split = stereo != object.end() && stereo->is_boolean() && stereo->get<bool>();
        config.metChannel = split ? OutputChannel::ch1 : OutputChannel::both;
        config.padChannel = split ? OutputChannel::ch2 : OutputChannel::both;
    }
    // One value of the wrong type among these fields fails the whole song, while a number out of
    // range is kept for AudibleConfig to deal with.
    config.bpm = field::integer(object, "bpm").value_or(params::tempo.wholeDefault());
    config.time68 = field::boolean(object, "time68").value_or(false);
    config.accent = field::boolean(object, "accent").value_or(false);
    config.metVol = field::integer(object, "metVol").value_or(params::clickLevel.wholeDefault());
    config.padVol = field::integer(object, "padVol").value_or(params::padLevel.wholeDefault());
    config.masterVol =
        field::integer(object, "masterVol").value_or(params::masterLevel.wholeDefault());
    config.noteId = field::string(object, "noteId");
    config.padFolder = field::string(object, "padFolder");
    config.metronomeOn = field::boolean(object, "metronomeOn").value_or(false);
    config.metroSound = field::string(object, "metroSound").value_or("beep");
    config.lowCut = field::number(object, "lowCut").value_or(params::lowCut.defaultValue);
    config.softPad = field::boolean(object, "softPad").value_or(false);
    readRhythm(object, config);
    readPadFades(object, config);
    if (const auto sections = object.find("sections"); sections != object.end())
        config.sections = SongSection::listFromJson(*sections);
    // The map has the last word: a file with bpm 100 whose first section says 120 loads at 120.
    return holdingFirstSection(config);
}

}  // namespace velmora
