#pragma once

#include <cstdint>
#include <type_traits>
#include <variant>

#include "audio_handles.h"
#include "decoded_audio.h"
#include "filter_settings.h"

namespace velmora {

// The requests the engine's UI side sends the mixer, each with only what it carries. Values are
// within their ranges already. Every one has `atFrame`: the stream frame it takes effect on,
// exactly; 0 (or a frame already rendered): at the start of the next block.
namespace engine_command {

struct Play {
    VoiceHandle handle = 0;
    const DecodedAudio* audio = nullptr;  // kept alive by the UI thread until retired
    double volume = 1.0;                  // 0 to 16
    double left = 1.0;                    // side gains, -1 to 1
    double right = 1.0;
    std::uint8_t pair = 0;  // output pair, 0 for outputs 1+2
    // A voice whose place in its loop the new voice takes up, as the same fraction of its own
    // length; 0: from the start.
    VoiceHandle follow = 0;
    bool looping = false;
    FilterChainSettings filters;     // the voice starts with these
    std::uint32_t fadeInFrames = 0;  // 0: the first frame is already at `volume`
    std::uint64_t atFrame = 0;
};
// Silence at once; also drops what the voice still had waiting, its start included.
struct Stop {
    VoiceHandle handle = 0;
    std::uint64_t atFrame = 0;
};
// Glides over the declick length once the voice has been heard, at once before that.
struct SetVolume {
    VoiceHandle handle = 0;
    double volume = 1.0;
    std::uint64_t atFrame = 0;
};
// Volume, side gains and output pair together.
struct SetMix {
    VoiceHandle handle = 0;
    double volume = 1.0;
    double left = 1.0;
    double right = 1.0;
    std::uint8_t pair = 0;
    std::uint64_t atFrame = 0;
};
// Every attribute of every slot, applied together.
struct SetFilters {
    VoiceHandle handle = 0;
    FilterChainSettings filters;
    std::uint64_t atFrame = 0;
};
// To silence over exactly `frames` frames, then a stop on the fade's last frame.
struct FadeOut {
    VoiceHandle handle = 0;
    std::uint32_t frames = 0;
    std::uint64_t atFrame = 0;
};
struct SetGlobalVolume {
    double volume = 1.0;  // 0 to 16
    std::uint64_t atFrame = 0;
};

}  // namespace engine_command

using EngineCommand =
    std::variant<engine_command::Play, engine_command::Stop, engine_command::SetVolume,
                 engine_command::SetMix, engine_command::SetFilters, engine_command::FadeOut,
                 engine_command::SetGlobalVolume>;

// Copied through a lock-free queue by the audio thread.
static_assert(std::is_trivially_copyable_v<EngineCommand>);

// The variant's alternatives are trivially copyable, so it is never valueless and visiting it
// cannot throw.
inline std::uint64_t& atFrameOf(EngineCommand& command) noexcept {
    return std::visit(
        [](auto& alternative) noexcept -> std::uint64_t& { return alternative.atFrame; }, command);
}
inline std::uint64_t atFrameOf(const EngineCommand& command) noexcept {
    return std::visit([](const auto& alternative) noexcept { return alternative.atFrame; },
                      command);
}
// The voice a command is for; 0 for the global volume.
inline VoiceHandle voiceOf(const EngineCommand& command) noexcept {
    return std::visit(
        [](const auto& alternative) noexcept -> VoiceHandle {
            if constexpr (requires { alternative.handle; })
                return alternative.handle;
            else
                return 0;
        },
        command);
}

}  // namespace velmora
