/*
 * Assembles channel messages from a raw MIDI byte stream, one byte at a time. feed keeps the
 * current status and the data bytes gathered so far in members, so a message may be split across
 * calls, and complete turns a full set into a MidiMessage appended to the caller's list.
 */
#include "services/midi_message.h"

namespace velmora {
namespace {

constexpr std::uint8_t kStatusBit = 0x80;
constexpr std::uint8_t kSysexStart = 0xF0;
constexpr std::uint8_t kSysexEnd = 0xF7;
constexpr std::uint8_t kFirstRealTime = 0xF8;

int dataBytesOf(std::uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0:  // program change
        case 0xD0:  // channel pressure
            return 1;
        default:
            return 2;
    }
}

}  // namespace

void MidiParser::feed(const std::uint8_t* bytes, std::size_t count, std::vector<MidiMessage>& out) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        // Tested before the status bit so that these bytes touch neither the gathered data nor the
        // running status.
        if (byte >= kFirstRealTime) continue;  // one-byte timing messages, anywhere
        if (byte & kStatusBit) {
            // A new status abandons a message still missing data bytes.
            m_have = 0;
            // Any status byte other than the start byte also ends an exclusive block, even without
            // its end marker.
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
        if (m_have == dataBytesOf(m_status)) {
            complete(out);
            m_have = 0;  // running status: the next data bytes reuse the status
        }
    }
}

void MidiParser::complete(std::vector<MidiMessage>& out) {
    MidiMessage message;
    // The low four bits count channels from 0: status 0x93 is a note-on for channel 4.
    message.channel = (m_status & 0x0F) + 1;
    message.number = m_data[0];
    switch (m_status & 0xF0) {
        case 0x90:
            message.value = m_data[1];
            message.kind = m_data[1] == 0 ? MidiMessage::Kind::noteOff : MidiMessage::Kind::noteOn;
            break;
        case 0x80:
            message.value = m_data[1];
            message.kind = MidiMessage::Kind::noteOff;
            break;
        case 0xB0:
            message.value = m_data[1];
            message.kind = MidiMessage::Kind::controlChange;
            break;
        case 0xC0:
            message.kind = MidiMessage::Kind::programChange;
            break;
        default:
            // With a one-byte message, m_data[1] may still hold a byte from an earlier message, so
            // it is not read.
            message.value = dataBytesOf(m_status) == 2 ? m_data[1] : 0;
            message.kind = MidiMessage::Kind::other;
            break;
    }
    out.push_back(message);
}

}  // namespace velmora
