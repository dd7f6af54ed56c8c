#pragma once

#include <cstdint>

#include "audio_handles.h"
#include "decoded_audio.h"
#include "engine_command.h"
#include "filter_chain.h"
#include "linear_ramp.h"

namespace velmora {

// One playing instance of a sound inside the mixer. Audio thread (or the UI thread while no
// stream runs); no allocation, no locks.
//
// Gains: volume x pan side, each ramped per frame. Until a voice has been heard, volume and pan
// changes apply at once, so a voice changed between its start and its first block sounds right
// from its first frame. Once heard, changes glide over the declick length; fades glide over
// exactly the frames asked for. Fades and scheduled stops count output frames from the block in
// which they arrive.
class Voice {
  public:
    // `startFrame`: where in the sound it starts (wrapped into the sound's length).
    void start(const engine_command::Play& play, double sampleRate,
               std::uint64_t startFrame = 0) noexcept;
    // Frames into the sound, and the sound's length (0 when silent).
    std::uint64_t position() const noexcept { return m_position; }
    std::uint64_t length() const noexcept { return m_audio ? m_audio->frames() : 0; }
    void clear() noexcept {
        m_handle = 0;
        m_audio = nullptr;
    }

    bool active() const noexcept { return m_handle != 0; }
    VoiceHandle handle() const noexcept { return m_handle; }

    void setVolume(double volume, std::uint32_t declickFrames) noexcept;
    void fadeVolume(double target, std::uint32_t frames) noexcept;
    // Side gains on output pair `pair`. A voice already heard on another pair glides to silence
    // there first and then up on the new one, so no output is cut off mid-wave.
    void setRoute(std::uint32_t pair, double left, double right,
                  std::uint32_t declickFrames) noexcept;
    // The output pair this block mixes into.
    std::uint32_t pair() const noexcept { return m_pair; }
    void scheduleStop(std::uint32_t frames) noexcept { m_stopIn = frames; }
    // Every attribute of the slots `settings` names, in one step.
    void setFilters(const FilterChainSettings& settings) noexcept;

    // Adds up to `frames` frames into `mix`. `scratch` holds frames * 2 floats, `signal` and
    // `dry` hold `frames` frames each for the filters. Returns false when the voice ended inside
    // this block (the caller retires it).
    bool render(float* mix, std::uint32_t frames, float* scratch, StereoDouble* signal,
                StereoDouble* dry) noexcept;

  private:
    std::uint32_t readSource(float* destination, std::uint32_t frames) noexcept;
    struct StereoGains {
        float left;
        float right;
    };
    static StereoGains gainsAt(double volume, double left, double right) noexcept;
    void mixInto(float* mix, const float* source, std::uint32_t frames) noexcept;
    void mixPerFrame(float* mix, const float* source, std::uint32_t frames) noexcept;
    void advanceRamps(std::uint32_t frames) noexcept;
    bool renderBlock(float* mix, std::uint32_t frames, float* scratch, StereoDouble* signal,
                     StereoDouble* dry) noexcept;
    void settleRoute() noexcept;
    void setPan(double left, double right, std::uint32_t declickFrames) noexcept;

    struct PendingRoute {
        std::uint32_t pair = 0;
        double left = 0.0;
        double right = 0.0;
        std::uint32_t declickFrames = 0;
    };

    VoiceHandle m_handle = 0;
    const DecodedAudio* m_audio = nullptr;
    std::uint64_t m_position = 0;
    bool m_looping = false;
    bool m_heard = false;
    bool m_swelling = false;     // started with a fade-in, which volume changes retarget
    std::int64_t m_stopIn = -1;  // frames left before a scheduled stop; -1 none
    LinearRamp m_volume;
    LinearRamp m_left;
    LinearRamp m_right;
    std::uint32_t m_pair = 0;
    bool m_moving = false;  // gliding out on the old pair before `m_pendingRoute` takes over
    PendingRoute m_pendingRoute;
    FilterChain m_filters;
};

}  // namespace velmora
