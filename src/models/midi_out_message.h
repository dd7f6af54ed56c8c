#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace velmora {

// One MIDI message a song sends to the band's gear when it is recalled: a program change (with
// an optional bank select before it) or a control change, on a channel from 1 to 16.
struct MidiOutMessage {
    static constexpr int kMaxPerSong = 4;

    enum class Kind { program, control };

    Kind kind = Kind::program;
    int channel = 1;             // 1..16
    int number = 0;              // the program, or the controller, 0..127
    int value = 0;               // the controller's value, 0..127 (control only)
    std::optional<int> bankMsb;  // 0..127 (program only)
    std::optional<int> bankLsb;  // 0..127 (program only)

    // The bytes on the wire, in the order they go: bank select MSB (CC 0), LSB (CC 32), then
    // the program change; or the one control change.
    std::vector<std::uint8_t> bytes() const;

    // {"channel", "program", "bankMsb", "bankLsb"} or {"channel", "control", "value"}.
    nlohmann::ordered_json toJson() const;
    // nullopt for an entry that is not one of the two forms with every value in range: such an
    // entry is dropped alone, never the song.
    static std::optional<MidiOutMessage> fromJson(const nlohmann::ordered_json& entry);

    // Up to kMaxPerSong good entries of an array, in order; anything else gives none.
    static std::vector<MidiOutMessage> listFromJson(const nlohmann::ordered_json& array);

    bool operator==(const MidiOutMessage&) const = default;
};

}  // namespace velmora
