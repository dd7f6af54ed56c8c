#pragma once

#include <cstdint>

#include "audio_handles.h"
#include "decoded_audio.h"
#include "filter_settings.h"

namespace velmora {

// One request from the UI thread to the mixer, carried by value through the command ring.
struct EngineCommand {
    enum class Type : std::uint8_t {
        play,
        stop,
        stopAll,
        setVolume,     // value: volume; frames: ramp length (0: at once, unless heard)
        fadeVolume,    // value: target; frames: fade length, exact
        setPan,        // left, right: side gains on the voice's own pair
        setMix,        // value: volume; pair: output pair; left, right: side gains; together
        setFilters,    // filters: every attribute of every slot, applied together
        setPause,      // flag: paused
        scheduleStop,  // frames: delay
        fadeOut,       // frames: fade to silence, then stop on the fade's last frame
        setFilterAttribute,
        setGlobalVolume,
    };

    Type type = Type::stop;
    VoiceHandle handle = 0;
    const DecodedAudio* audio = nullptr;  // play: kept alive by the UI thread until retired
    double value = 0.0;                   // play: volume
    double left = 1.0;                    // play, setPan
    double right = 1.0;                   // play, setPan
    std::uint8_t pair = 0;                // play, setMix: output pair, 0 for outputs 1+2
    // Any command: the stream frame it takes effect on, exactly; 0 (or a frame already
    // rendered): at the start of the next block.
    std::uint64_t atFrame = 0;
    // play: a voice whose place in its loop the new voice takes up, as the same fraction of its
    // own length; 0: from the start.
    VoiceHandle follow = 0;
    std::uint32_t frames = 0;
    bool flag = false;     // play: paused; setPause: paused
    bool looping = false;  // play
    int filterSlot = 0;    // setFilterAttribute
    int attribute = 0;     // setFilterAttribute
    FilterChainSettings
        filters;  // play: the sound's filters as the voice starts with them; setFilters
};

}  // namespace velmora
