/*
 * Assembles channel messages byte by byte, holding the status and the data so far in members, so a
 * message may be split across calls to feed. Once the status has its full count of data bytes,
 * complete turns them into a MidiMessage and appends it to the caller's vector, which is never
 * cleared here.
 */
#include "services/midi/midi_message.h"

#include "models/midi_bytes.h"

namespace velmora {
namespace {

using midi::dataBytesOf;
using midi::kStatusBit;
using midi::kSysexEnd;
using midi::kSysexStart;
constexpr std::uint8_t kFirstRealTime = midi::kTimingClock;

}  // namespace

void MidiParser::feed(const std::uint8_t* bytes, std::size_t count, std::vector<MidiMessage>& out) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte >= kFirstRealTime) continue;  // one-byte timing messages, anywhere
        if (byte & kStatusBit) {
            // A new status drops a half-read message and also ends an exclusive left without its
            // end byte.
            m_have = 0;
            m_inSysex = byte == kSysexStart;
            if (byte == kSysexEnd || byte >= kSysexStart) {
                // System common messages end running status; their data are not ours.
                m_status = 0;
                continue;
            }
            m_status = byte;
            continue;
        }
        if (m_inSysex || m_status == 0) continue;
        m_data[m_have++] = byte;
        // For example 0x90 60 100 62 0 gives a note-on for 60, then a note-off for 62 under the
        // same status.
        if (m_have == dataBytesOf(m_status)) {
            complete(out);
            m_have = 0;  // running status: the next data bytes reuse the status
        }
    }
}

void MidiParser::complete(std::vector<MidiMessage>& out) {
    MidiMessage message;
    message.channel = (m_status & midi::kChannelMask) + 1;
    message.number = m_data[0];
    switch (m_status & midi::kKindMask) {
        case midi::kNoteOn:
            message.value = m_data[1];
            message.kind = m_data[1] == 0 ? MidiMessage::Kind::noteOff : MidiMessage::Kind::noteOn;
            break;
        case midi::kNoteOff:
            message.value = m_data[1];
            message.kind = MidiMessage::Kind::noteOff;
            break;
        case midi::kControlChange:
            message.value = m_data[1];
            message.kind = MidiMessage::Kind::controlChange;
            break;
        case midi::kProgramChange:
            message.kind = MidiMessage::Kind::programChange;
            break;
        default:
            // With one data byte, m_data[1] may still hold an earlier message's value.
            message.value = dataBytesOf(m_status) == 2 ? m_data[1] : 0;
            message.kind = MidiMessage::Kind::other;
            break;
    }
    out.push_back(message);
}

}  // namespace velmora
