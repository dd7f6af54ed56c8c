#pragma once

#include <cstdint>

namespace velmora {

// A voice: slot index in the low bits, the slot's generation above it, so a handle kept after
// its voice ended never matches the slot's next voice. 0 is never a valid handle.
using VoiceHandle = std::uint32_t;

// A loaded sound. Numbers are never reused within one engine; 0 is never a valid sound.
using SoundHandle = std::uint32_t;

inline constexpr std::uint32_t kVoiceSlotBits = 8;
inline constexpr std::uint32_t kVoiceSlotMask = (1u << kVoiceSlotBits) - 1;

constexpr std::uint32_t voiceSlotOf(VoiceHandle handle) {
    return handle & kVoiceSlotMask;
}
constexpr VoiceHandle makeVoiceHandle(std::uint32_t slot, std::uint32_t generation) {
    return (generation << kVoiceSlotBits) | slot;
}

}  // namespace velmora
