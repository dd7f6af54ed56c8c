/*
 * Turns parsed channel messages into actions or song indexes, and keeps the taught controls as
 * JSON. interpret and offerForLearning both filter by channel, then ask pressOf, which remembers
 * controller levels and so changes state with each controller message it sees. A message should
 * therefore be offered for learning first and interpreted only if it was not taken: a note just
 * learnt would otherwise also fire its action.
 */
#include "services/midi/midi_mapping.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace velmora {
namespace {

using Json = nlohmann::ordered_json;

// Matching, saving and loading walk this list, so an action left out of it would neither fire nor
// be stored.
constexpr std::array<MidiAction, kMidiActionCount> kActions = {
    MidiAction::nextSong, MidiAction::previousSong, MidiAction::toggleClick,   MidiAction::stopAll,
    MidiAction::tapTempo, MidiAction::nextSection,  MidiAction::restartSection};

// The enumerator's value is its slot: restartSection is 6, the last of the 7, so a new action
// needs a larger kMidiActionCount too.
std::size_t slotOf(MidiAction action) {
    return static_cast<std::size_t>(action);
}

const char* kindKey(MidiMessage::Kind kind) {
    switch (kind) {
        case MidiMessage::Kind::controlChange:
            return "cc";
        case MidiMessage::Kind::programChange:
            return "program";
        default:
            return "note";
    }
}

std::optional<MidiMessage::Kind> kindFromKey(const std::string& key) {
    if (key == "note") return MidiMessage::Kind::noteOn;
    if (key == "cc") return MidiMessage::Kind::controlChange;
    if (key == "program") return MidiMessage::Kind::programChange;
    return std::nullopt;
}

}  // namespace

const char* MidiMapping::actionKey(MidiAction action) {
    switch (action) {
        case MidiAction::nextSong:
            return "nextSong";
        case MidiAction::previousSong:
            return "previousSong";
        case MidiAction::toggleClick:
            return "toggleClick";
        case MidiAction::stopAll:
            return "stopAll";
        case MidiAction::tapTempo:
            return "tapTempo";
        case MidiAction::nextSection:
            return "nextSection";
        case MidiAction::restartSection:
            return "restartSection";
    }
    return "";
}

void MidiMapping::setChannel(int channel) {
    // 0, 17 or a negative number all end up as any channel, so a bad stored value cannot silence
    // the pedals.
    m_channel = channel >= 1 && channel <= 16 ? channel : kAnyChannel;
}

std::optional<MidiTrigger> MidiMapping::trigger(MidiAction action) const {
    return m_triggers[slotOf(action)];
}

void MidiMapping::setTrigger(MidiAction action, std::optional<MidiTrigger> trigger) {
    if (trigger) {
        // Cleared before the slot is written, so teaching an action the control it already has
        // keeps it. An empty trigger skips this and only clears the action's own slot.
        for (auto& other : m_triggers)
            if (other == trigger) other.reset();
    }
    m_triggers[slotOf(action)] = trigger;
}

bool MidiMapping::channelAccepted(const MidiMessage& message) const {
    return m_channel == kAnyChannel || message.channel == m_channel;
}

std::optional<MidiTrigger> MidiMapping::pressOf(const MidiMessage& message) {
    switch (message.kind) {
        case MidiMessage::Kind::noteOn:
            return MidiTrigger{message.kind, message.number};
        case MidiMessage::Kind::controlChange: {
            // Both numbers index m_controllerDown, so anything outside the table is turned away
            // first.
            if (message.channel < 1 || message.channel > 16 || message.number < 0 ||
                message.number > 127)
                return std::nullopt;
            bool& down = m_controllerDown[static_cast<std::size_t>(message.channel - 1)]
                                         [static_cast<std::size_t>(message.number)];
            // Stores the new level and yields the old one in one step. Values 30, 70, 90, 20, 64
            // press twice: at 70 and at 64.
            const bool wasDown = std::exchange(down, message.value >= kPressedValue);
            if (down && !wasDown) return MidiTrigger{message.kind, message.number};
            return std::nullopt;
        }
        case MidiMessage::Kind::programChange:
            return MidiTrigger{message.kind, message.number};
        default:
            return std::nullopt;
    }
}

MidiMapping::Outcome MidiMapping::interpret(const MidiMessage& message) {
    if (!channelAccepted(message)) return {};
    // Asked before looking for an action, so the level of a controller taught to nothing is
    // tracked as well.
    const std::optional<MidiTrigger> press = pressOf(message);
    if (!press) return {};
    for (MidiAction action : kActions)
        if (m_triggers[slotOf(action)] == press) return {action, std::nullopt};
    // Reached only when no action has this program: an untaught program 4 gives song index 4,
    // while an untaught note or controller gives nothing.
    if (message.kind == MidiMessage::Kind::programChange) return {std::nullopt, message.number};
    return {};
}

bool MidiMapping::offerForLearning(const MidiMessage& message) {
    // Returns before pressOf when nothing is being learnt, which leaves the controller's rise for
    // interpret to see.
    if (!m_learning || !channelAccepted(message)) return false;
    const std::optional<MidiTrigger> press = pressOf(message);
    if (!press) return false;
    setTrigger(*m_learning, press);
    m_learning.reset();
    return true;
}

std::string MidiMapping::toJson() const {
    Json triggers = Json::object();
    for (MidiAction action : kActions) {
        const auto& trigger = m_triggers[slotOf(action)];
        // Untaught actions are left out; fromJson leaves the slot of a missing key empty.
        if (!trigger) continue;
        triggers[actionKey(action)] =
            Json{{"kind", kindKey(trigger->kind)}, {"number", trigger->number}};
    }
    return Json{{"channel", m_channel}, {"triggers", triggers}}.dump();
}

MidiMapping MidiMapping::fromJson(const std::string& text) {
    MidiMapping mapping;
    // With exceptions turned off, malformed text comes back as a discarded value and yields the
    // default mapping.
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return mapping;
    if (const auto channel = json.find("channel");
        channel != json.end() && channel->is_number_integer())
        mapping.setChannel(channel->get<int>());
    const auto triggers = json.find("triggers");
    if (triggers == json.end() || !triggers->is_object()) return mapping;
    for (MidiAction action : kActions) {
        const auto entry = triggers->find(actionKey(action));
        if (entry == triggers->end() || !entry->is_object()) continue;
        const auto kind = entry->find("kind");
        const auto number = entry->find("number");
        if (kind == entry->end() || !kind->is_string() || number == entry->end() ||
            !number->is_number_integer())
            continue;
        const std::optional<MidiMessage::Kind> parsed = kindFromKey(kind->get<std::string>());
        const int value = number->get<int>();
        if (!parsed || value < 0 || value > 127) continue;
        // Goes through setTrigger so the one-action-per-control rule holds for stored text too: if
        // two actions name note 60, the later one in kActions keeps it.
        mapping.setTrigger(action, MidiTrigger{*parsed, value});
    }
    return mapping;
}

}  // namespace velmora
