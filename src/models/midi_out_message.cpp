/*
 * Carries a song's MIDI message between its JSON entry and its wire bytes. Reading is strict:
 * fromJson() passes each number through one range check and gives nothing if any fails, and
 * listFromJson() skips such entries and keeps the rest. Writing trusts the fields less, masking
 * each byte so that it stays well formed.
 */
#include "models/midi_out_message.h"

#include "models/midi_bytes.h"

namespace velmora {
namespace {

constexpr int kMaxDataByte = 127;
constexpr int kChannels = 16;
using midi::kBankSelectLsb;
using midi::kBankSelectMsb;
using midi::kControlChange;
using midi::kProgramChange;

// A data byte or a channel from an entry; nullopt when missing, mistyped or out of range.
std::optional<int> ranged(const nlohmann::ordered_json& entry, const char* key, int low, int high) {
    // The range is checked at 64 bits, before narrowing, so 4294967297 cannot turn into 1. A
    // fraction, even 5.0, is not an integer and is refused.
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_number_integer()) return std::nullopt;
    const auto value = found->get<std::int64_t>();
    if (value < low || value > high) return std::nullopt;
    return static_cast<int>(value);
}

std::uint8_t byte(int value) {
    // Keeps the top bit clear, as a set one would make the byte a status byte; 200 goes out as 72.
    return static_cast<std::uint8_t>(value & kMaxDataByte);
}

}  // namespace

std::vector<std::uint8_t> MidiOutMessage::bytes() const {
    const auto status = [this](std::uint8_t kindByte) {
        // Channels count from 1 here but from 0 on the wire: a program change on channel 10 starts
        // with 0xC9.
        return static_cast<std::uint8_t>(kindByte | ((channel - 1) & 0x0F));
    };
    if (kind == Kind::control) return {status(kControlChange), byte(number), byte(value)};
    std::vector<std::uint8_t> out;
    // Bank selects go first because a device applies them at the next program change. Channel 1,
    // banks 1 and 2, program 5 gives B0 00 01 B0 20 02 C0 05.
    if (bankMsb) out.insert(out.end(), {status(kControlChange), kBankSelectMsb, byte(*bankMsb)});
    if (bankLsb) out.insert(out.end(), {status(kControlChange), kBankSelectLsb, byte(*bankLsb)});
    out.insert(out.end(), {status(kProgramChange), byte(number)});
    return out;
}

nlohmann::ordered_json MidiOutMessage::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["channel"] = channel;
    if (kind == Kind::control) {
        json["control"] = number;
        json["value"] = value;
        return json;
    }
    json["program"] = number;
    // An unset bank is left out, which fromJson() reads back as unset.
    if (bankMsb) json["bankMsb"] = *bankMsb;
    if (bankLsb) json["bankLsb"] = *bankLsb;
    return json;
}

std::optional<MidiOutMessage> MidiOutMessage::fromJson(const nlohmann::ordered_json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const std::optional<int> channel = ranged(entry, "channel", 1, kChannels);
    if (!channel) return std::nullopt;
    const bool isProgram = entry.contains("program");
    const bool isControl = entry.contains("control");
    // Exactly one of the two keys must be present; a key holding null still counts, so both or
    // neither gives nullopt.
    if (isProgram == isControl) return std::nullopt;
    MidiOutMessage message;
    message.channel = *channel;
    if (isControl) {
        const std::optional<int> control = ranged(entry, "control", 0, kMaxDataByte);
        const std::optional<int> value = ranged(entry, "value", 0, kMaxDataByte);
        if (!control || !value) return std::nullopt;
        message.kind = Kind::control;
        message.number = *control;
        message.value = *value;
        return message;
    }
    const std::optional<int> program = ranged(entry, "program", 0, kMaxDataByte);
    if (!program) return std::nullopt;
    message.number = *program;
    for (const auto& [key, field] : {std::pair{"bankMsb", &MidiOutMessage::bankMsb},
                                     std::pair{"bankLsb", &MidiOutMessage::bankLsb}}) {
        // A missing or null bank is simply unset, but one that is mistyped or out of range drops
        // the whole message rather than sending the program without its bank.
        if (!entry.contains(key) || entry.at(key).is_null()) continue;
        const std::optional<int> bank = ranged(entry, key, 0, kMaxDataByte);
        if (!bank) return std::nullopt;
        message.*field = bank;
    }
    return message;
}

std::vector<MidiOutMessage> MidiOutMessage::listFromJson(const nlohmann::ordered_json& array) {
    std::vector<MidiOutMessage> messages;
    if (!array.is_array()) return messages;
    for (const auto& entry : array) {
        // Counts good messages, not entries: with a bad first entry and five good ones after it,
        // the first four good ones are kept.
        if (messages.size() == static_cast<std::size_t>(kMaxPerSong)) break;
        if (std::optional<MidiOutMessage> message = fromJson(entry)) messages.push_back(*message);
    }
    return messages;
}

}  // namespace velmora
