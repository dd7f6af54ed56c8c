#pragma once

#include <cstdint>

namespace velmora::midi {

// The MIDI 1.0 bytes Velmora reads and sends, in one place.
inline constexpr std::uint8_t kStatusBit = 0x80;
inline constexpr std::uint8_t kChannelMask = 0x0F;
inline constexpr std::uint8_t kKindMask = 0xF0;

// Channel messages: the high nibble of the status byte.
inline constexpr std::uint8_t kNoteOff = 0x80;
inline constexpr std::uint8_t kNoteOn = 0x90;
inline constexpr std::uint8_t kControlChange = 0xB0;
inline constexpr std::uint8_t kProgramChange = 0xC0;
inline constexpr std::uint8_t kChannelPressure = 0xD0;

// System common messages.
inline constexpr std::uint8_t kSysexStart = 0xF0;
inline constexpr std::uint8_t kTimeCodeQuarter = 0xF1;
inline constexpr std::uint8_t kSongPosition = 0xF2;
inline constexpr std::uint8_t kSongSelect = 0xF3;
inline constexpr std::uint8_t kSysexEnd = 0xF7;

// System real-time messages: one byte each, allowed anywhere in the stream.
inline constexpr std::uint8_t kTimingClock = 0xF8;
inline constexpr std::uint8_t kStart = 0xFA;
inline constexpr std::uint8_t kStop = 0xFC;

// Controllers.
inline constexpr std::uint8_t kBankSelectMsb = 0;
inline constexpr std::uint8_t kBankSelectLsb = 32;

// Data bytes after a channel message's status byte.
constexpr int dataBytesOf(std::uint8_t status) {
    const std::uint8_t kind = status & kKindMask;
    return kind == kProgramChange || kind == kChannelPressure ? 1 : 2;
}

}  // namespace velmora::midi
