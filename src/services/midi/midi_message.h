#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

// One channel message from a MIDI controller, as Velmora reads it.
struct MidiMessage {
    enum class Kind : std::uint8_t { noteOn, noteOff, controlChange, programChange, other };

    Kind kind = Kind::other;
    int channel = 1;  // 1 to 16
    int number = 0;   // note, controller or program, 0 to 127
    int value = 0;    // velocity or controller value; 0 for a program change

    bool operator==(const MidiMessage&) const = default;
};

// Reads the bytes of one MIDI source, in order, into channel messages. Running status carries
// over from one call to the next; real-time bytes (clock, start, stop...) may sit between the
// bytes of a message without breaking it; system exclusive data is skipped whole; a note-on
// with velocity 0 is a note-off. Stray data bytes without a status are dropped. One parser per
// source; any thread, one at a time.
class MidiParser {
  public:
    void feed(const std::uint8_t* bytes, std::size_t count, std::vector<MidiMessage>& out);

  private:
    void complete(std::vector<MidiMessage>& out);

    std::uint8_t m_status = 0;  // 0: none yet, or cancelled by a system common message
    std::uint8_t m_data[2] = {0, 0};
    int m_have = 0;
    bool m_inSysex = false;
};

}  // namespace velmora
