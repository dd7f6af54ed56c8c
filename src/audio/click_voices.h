#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "audio/audio_source.h"

namespace velmora {

struct ClickSoundSet;

// The few voices the click rings on, with the click's level and route. A voice plays a mono
// sound from its first sample on its frame, at the level and on the route set when it started,
// until the sound ends; when every voice rings, a new click cuts the one that started first.
//
// Threads: the audio thread only, apart from routeOf. Voices only point at samples; whoever
// owns them learns through `released` when a voice lets go of its set, so it can be freed.
class ClickVoices {
  public:
    // Clicks that may ring at once.
    static constexpr std::size_t kCount = 4;

    // Side gains (1: full level) and the output pair (0: outputs 1+2).
    struct Route {
        float left = 1.0F;
        float right = 1.0F;
        std::uint32_t pair = 0;
    };

    // Any thread. pan: -1 left only, 0 both sides at full level, +1 right only; a negative pair
    // is outputs 1+2.
    static Route routeOf(double pan, int outputPair) noexcept;

    // The click's level, linear gain 0..1, for the voices started from now on.
    void setLevel(double level) noexcept { m_level = level; }
    void setRoute(const Route& route) noexcept { m_route = route; }

    // Starts `samples` (from `owner`) on stream frame `frame` at `relativeLevel` of the click's
    // level; nothing when that is silent or there are no samples. A voice cut to make room
    // calls released(its owner).
    template <typename Released>
    void start(const ClickSoundSet* owner, const std::vector<float>& samples, double relativeLevel,
               std::uint64_t frame, Released&& released) noexcept {
        // The gain is worked out in double and meets the float samples only here.
        const auto gain = static_cast<float>(m_level * relativeLevel);
        if (samples.empty() || gain <= 0.0F) return;
        Voice& slot = slotForNewVoice();
        if (slot.active) {
            slot.active = false;
            released(slot.owner);
        }
        slot = Voice{owner,
                     samples.data(),
                     samples.size(),
                     frame,
                     gain * m_route.left,
                     gain * m_route.right,
                     m_route.pair,
                     true};
    }

    // Adds every voice's share of `block`; each voice whose sound ends calls released(owner).
    template <typename Released>
    void mix(const RenderBlock& block, Released&& released) noexcept {
        for (Voice& voice : m_voices) {
            if (!voice.active || !mixVoice(voice, block)) continue;
            voice.active = false;
            released(voice.owner);
        }
    }

    // Silences every voice at once, each calling released(owner).
    template <typename Released>
    void cutAll(Released&& released) noexcept {
        for (Voice& voice : m_voices) {
            if (!voice.active) continue;
            voice.active = false;
            released(voice.owner);
        }
    }

    // Whether a voice still plays from `owner`.
    bool plays(const ClickSoundSet* owner) const noexcept;

  private:
    struct Voice {
        const ClickSoundSet* owner = nullptr;
        const float* samples = nullptr;
        std::uint64_t length = 0;
        std::uint64_t startFrame = 0;
        float gainLeft = 0.0F;
        float gainRight = 0.0F;
        std::uint32_t pair = 0;
        bool active = false;
    };

    Voice& slotForNewVoice() noexcept;

    // Adds the voice's share of `block`; true once its sound has ended. Here rather than in the
    // source file so that the mixing loop inlines it, as it runs for every block.
    static bool mixVoice(const Voice& voice, const RenderBlock& block) noexcept {
        const std::uint64_t blockStart = block.firstFrame;
        const std::uint64_t outStart =
            voice.startFrame > blockStart ? voice.startFrame - blockStart : 0;
        if (outStart >= block.frames) return false;
        const std::uint64_t played = blockStart + outStart - voice.startFrame;
        const std::uint64_t count =
            std::min<std::uint64_t>(block.frames - outStart, voice.length - played);
        const float* source = voice.samples + played;
        float* out = block.pair(voice.pair) + 2 * outStart;
        for (std::uint64_t i = 0; i < count; ++i) {
            out[2 * i] += source[i] * voice.gainLeft;
            out[2 * i + 1] += source[i] * voice.gainRight;
        }
        return played + count >= voice.length;
    }

    std::array<Voice, kCount> m_voices{};
    double m_level = 1.0;
    Route m_route;
};

}  // namespace velmora
