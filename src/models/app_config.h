#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "models/output_channel.h"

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
};

// Every setting one song recalls. A value: copy it, never change a shared one in place.
// Volumes are whole percentages 0..100; lowCut is the knob position 0..1. Nothing is clamped
// here: the controls keep values in range and stored values are taken as they are.
struct AppConfig {
    std::int64_t bpm = 68;
    bool time68 = false;
    bool accent = false;
    OutputChannel metChannel = OutputChannel::both;
    OutputChannel padChannel = OutputChannel::both;
    std::int64_t metVol = 70;
    std::int64_t padVol = 45;
    std::int64_t masterVol = 90;
    std::optional<std::string> noteId;
    std::optional<std::string> padFolder;
    bool metronomeOn = false;
    std::string metroSound = "beep";
    double lowCut = 0.0;
    bool softPad = false;

    AppConfig copyWith(const AppConfigChanges& changes) const;

    // All fourteen keys, in declaration order; absent texts are written as null.
    nlohmann::ordered_json toJson() const;
    // Strict about JSON types (throws JsonTypeError); missing or null keys take the defaults.
    // A record without "metChannel" is read in the older "stereo" form.
    static AppConfig fromJson(const nlohmann::ordered_json& object);

    bool operator==(const AppConfig&) const = default;
};

}  // namespace velmora
