#pragma once

#include <array>
#include <optional>
#include <string>

#include "services/midi/midi_message.h"

namespace velmora {

// What a pedal can be taught to do.
enum class MidiAction : std::uint8_t {
    nextSong,
    previousSong,
    toggleClick,
    stopAll,
    tapTempo,
    nextSection,
    restartSection
};
inline constexpr std::size_t kMidiActionCount = 7;

// What a learnt pedal sends: a note, a controller or a program, by number. Which channel it
// comes on is the mapping's channel setting.
struct MidiTrigger {
    MidiMessage::Kind kind = MidiMessage::Kind::noteOn;  // noteOn, controlChange or programChange
    int number = 0;

    bool operator==(const MidiTrigger&) const = default;
};

// The musician's MIDI set-up: the channel listened to (any, or one) and the control taught to
// each action. Turns each message into what it asks for. UI thread.
class MidiMapping {
  public:
    static constexpr int kAnyChannel = 0;
    // A controller counts as pressed from this value up, as sustain pedals do.
    static constexpr int kPressedValue = 64;

    // What one message asks for: an action, a song of the setlist (a program change nothing
    // was taught to: program n is song n + 1, so index n), or nothing.
    struct Outcome {
        std::optional<MidiAction> action;
        std::optional<int> songIndex;
    };

    int channel() const { return m_channel; }
    void setChannel(int channel);  // kAnyChannel or 1 to 16; anything else means any
    std::optional<MidiTrigger> trigger(MidiAction action) const;
    // Another action taught the same control loses it.
    void setTrigger(MidiAction action, std::optional<MidiTrigger> trigger);

    // Messages in the order they arrived: a controller presses when it rises to 64 or more, so
    // a pedal sweeping through the upper half or sending its value again presses once.
    Outcome interpret(const MidiMessage& message);

    // Learning: the next message that presses something (a note on, a controller at 64 or
    // more, a program change) on the channel listened to becomes the action's trigger.
    void learn(MidiAction action) { m_learning = action; }
    void cancelLearning() { m_learning.reset(); }
    std::optional<MidiAction> learning() const { return m_learning; }
    // True when the message was taken as the trigger being learnt.
    bool offerForLearning(const MidiMessage& message);

    // The press a message makes, if any; remembers each controller's level for the next one.
    std::optional<MidiTrigger> pressOf(const MidiMessage& message);

    // {"channel": 0, "triggers": {"nextSong": {"kind": "note", "number": 60}, ...}}; reading
    // keeps whatever is readable and ignores the rest.
    std::string toJson() const;
    static MidiMapping fromJson(const std::string& text);

    static const char* actionKey(MidiAction action);

  private:
    bool channelAccepted(const MidiMessage& message) const;

    int m_channel = kAnyChannel;
    std::array<std::optional<MidiTrigger>, kMidiActionCount> m_triggers{};
    std::optional<MidiAction> m_learning;
    // Whether each controller of each channel was last at 64 or more.
    std::array<std::array<bool, 128>, 16> m_controllerDown{};
};

}  // namespace velmora
