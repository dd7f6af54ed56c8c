/*
 * Copies a song's settings with selected changes and converts them to and from JSON. Writing emits
 * every key, while reading fills gaps with defaults and also accepts records that carry a "stereo"
 * flag instead of channel codes. The strict readers in json_fields do the type checks, so a value
 * of the wrong type ends the read with an exception and no partly filled configuration is
 * returned.
 */
#include "models/app_config.h"

#include "models/json_fields.h"
#include "models/json_type_error.h"

namespace velmora {

AppConfig AppConfig::copyWith(const AppConfigChanges& changes) const {
    // Starting from a full copy carries noteId and metronomeOn over, since the changes have no
    // field for them.
    AppConfig copy = *this;
    copy.bpm = changes.bpm.value_or(bpm);
    copy.time68 = changes.time68.value_or(time68);
    copy.accent = changes.accent.value_or(accent);
    copy.metChannel = changes.metChannel.value_or(metChannel);
    copy.padChannel = changes.padChannel.value_or(padChannel);
    copy.metVol = changes.metVol.value_or(metVol);
    copy.padVol = changes.padVol.value_or(padVol);
    copy.masterVol = changes.masterVol.value_or(masterVol);
    // Unset means "keep", so a change can replace the folder but can't clear it back to none. An
    // empty string still counts as a replacement.
    if (changes.padFolder) copy.padFolder = changes.padFolder;
    copy.metroSound = changes.metroSound.value_or(metroSound);
    copy.lowCut = changes.lowCut.value_or(lowCut);
    copy.softPad = changes.softPad.value_or(softPad);
    return copy;
}

nlohmann::ordered_json AppConfig::toJson() const {
    const auto optionalText = [](const std::optional<std::string>& text) {
        return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
    };
    // ordered_json keeps insertion order, so the order of these assignments is the key order in
    // the output.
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
    return json;
}

AppConfig AppConfig::fromJson(const nlohmann::ordered_json& object) {
    namespace field = json_fields;
    if (!object.is_object()) throw JsonTypeError("a song configuration must be a JSON object");
    AppConfig config;
    // The presence of the key picks the form, not its value: a null "metChannel" still selects
    // this branch and gives code 0, both outputs. Codes that name no channel also become both.
    if (object.contains("metChannel")) {
        config.metChannel = outputChannelFromCode(field::integer(object, "metChannel").value_or(0));
        config.padChannel = outputChannelFromCode(field::integer(object, "padChannel").value_or(0));
    } else {
        // This flag is read leniently: a missing or non-boolean "stereo" counts as false instead
        // of throwing. True puts the click on output 1 and the pad on output 2.
        const auto stereo = object.find("stereo");
        const bool split = stereo != object.end() && stereo->is_boolean() && stereo->get<bool>();
        config.metChannel = split ? OutputChannel::ch1 : OutputChannel::both;
        config.padChannel = split ? OutputChannel::ch2 : OutputChannel::both;
    }
    // These fallbacks repeat the struct's member defaults. Change both together, or a record
    // lacking a key will load differently from a new AppConfig.
    config.bpm = field::integer(object, "bpm").value_or(68);
    config.time68 = field::boolean(object, "time68").value_or(false);
    config.accent = field::boolean(object, "accent").value_or(false);
    config.metVol = field::integer(object, "metVol").value_or(70);
    config.padVol = field::integer(object, "padVol").value_or(45);
    config.masterVol = field::integer(object, "masterVol").value_or(90);
    config.noteId = field::string(object, "noteId");
    config.padFolder = field::string(object, "padFolder");
    config.metronomeOn = field::boolean(object, "metronomeOn").value_or(false);
    config.metroSound = field::string(object, "metroSound").value_or("beep");
    config.lowCut = field::number(object, "lowCut").value_or(0.0);
    config.softPad = field::boolean(object, "softPad").value_or(false);
    return config;
}

}  // namespace velmora
