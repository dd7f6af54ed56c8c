#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "audio_backend.h"
#include "audio_handles.h"
#include "audio_source.h"
#include "engine_command.h"
#include "linear_ramp.h"
#include "lock_free_fifo.h"
#include "output_clock.h"
#include "render_timing.h"
#include "voice.h"

namespace velmora {

// The real-time core: voices, global volume and the extra sources, fed by commands from the UI
// thread. render() belongs to whichever thread currently drives the stream (the audio callback,
// or a test through the offline backend); while no stream runs, the UI thread may call
// applyPendingCommands() itself. Nothing here locks, allocates, logs or throws.
class Mixer : public AudioRenderer {
  public:
    static constexpr std::uint32_t kMaxVoices = 64;
    static constexpr std::uint32_t kMaxSources = 4;
    static constexpr std::uint32_t kMaxBlockFrames = 1024;  // larger requests run in chunks
    static constexpr double kDeclickSeconds = 0.005;        // glide of volume and pan
    static constexpr std::uint32_t kMaxPairs = kMaxOutputChannels / 2;

    explicit Mixer(std::uint32_t sampleRate);

    // Audio side.
    void render(float* interleaved, std::uint32_t frames,
                const RenderTiming& timing) noexcept override;
    void applyPendingCommands() noexcept;

    // Only while no stream runs: back to silence at full global volume.
    void resetVoicesAndVolume() noexcept;

    // UI side: commands in, retired voices out.
    bool post(const EngineCommand& command) noexcept { return m_commands.push(command); }
    bool takeRetired(VoiceHandle& handle) noexcept { return m_retired.pop(handle); }

    // The handle each slot currently plays, 0 when none: set by the UI thread when it starts or
    // stops a voice, cleared by the audio thread when a voice ends by itself.
    std::atomic<VoiceHandle>& liveHandle(std::uint32_t slot) noexcept { return m_live[slot]; }
    const std::atomic<VoiceHandle>& liveHandle(std::uint32_t slot) const noexcept {
        return m_live[slot];
    }

    // Any thread. After detachSource returns, the source is no longer called.
    bool attachSource(AudioSource* source) noexcept;
    void detachSource(AudioSource* source) noexcept;

    // Only while no stream runs.
    void setSampleRate(std::uint32_t sampleRate) noexcept;
    std::uint32_t sampleRate() const noexcept {
        return m_sampleRate.load(std::memory_order_relaxed);
    }
    // Only while no stream runs: the outputs render() fills, 2 to kMaxOutputChannels. Voices
    // and sources mix into pairs of outputs; an odd last output is the left side of its pair.
    void setOutputChannels(std::uint32_t channels) noexcept;
    std::uint32_t outputChannels() const noexcept {
        return m_outputChannels.load(std::memory_order_relaxed);
    }

    // Any thread.
    std::uint64_t framesRendered() const noexcept {
        return m_framesRendered.load(std::memory_order_acquire);
    }
    // Stream frame reaching the listener now, from the last block's timing.
    std::uint64_t heardFramePosition() const noexcept;
    // The last block's timing; `block` 0 before the first.
    OutputAnchor outputAnchor() const noexcept;
    // UI thread, while no stream runs: the next block begins a new stream, whose frames may
    // stand in another relation to time than the last one's.
    void beginStream() noexcept { m_streams.fetch_add(1, std::memory_order_relaxed); }

  private:
    // Where a voice that has ended was in its sound, so a voice following it can take up the
    // place it would have reached.
    struct EndedPhase {
        VoiceHandle handle = 0;
        std::uint64_t position = 0;
        std::uint64_t length = 0;
        std::uint64_t frame = 0;  // stream frame at which it ended
    };
    static constexpr std::uint32_t kMaxScheduled = 64;
    static constexpr std::uint32_t kEndedPhases = 8;

    void accept(const EngineCommand& command) noexcept;
    // The start of `handle` still waiting for its frame, if any.
    engine_command::Play* waitingStart(VoiceHandle handle) noexcept;
    void keepForStart(engine_command::Play& start, const EngineCommand& command) noexcept;
    void dropScheduledGlobalVolume() noexcept;
    void applyDue(std::uint64_t frame) noexcept;
    // Drops the waiting commands of `handle` (0: all of them).
    void dropScheduled(VoiceHandle handle) noexcept;
    std::uint64_t nextScheduledFrame() const noexcept;
    std::uint64_t followedPosition(const engine_command::Play& play) const noexcept;
    void apply(const EngineCommand& command) noexcept;
    void apply(const engine_command::Play& play) noexcept;
    void apply(const engine_command::Stop& stop) noexcept;
    void apply(const engine_command::SetVolume& change) noexcept;
    void apply(const engine_command::SetMix& change) noexcept;
    void apply(const engine_command::SetFilters& change) noexcept;
    void apply(const engine_command::FadeOut& fade) noexcept;
    void apply(const engine_command::SetGlobalVolume& change) noexcept;
    // The voice `handle` names, or nullptr once it has ended (or before the command arrived).
    Voice* playing(VoiceHandle handle) noexcept;
    void stopAllVoices() noexcept;
    void retire(std::uint32_t slot) noexcept;
    void renderChunk(float* const* pairs, std::uint32_t pairCount, std::uint32_t frames) noexcept;
    void renderSpread(float* out, std::uint32_t channels, std::uint32_t frames) noexcept;
    void publishTiming(std::uint64_t firstFrame, const RenderTiming& timing) noexcept;
    std::uint32_t declickFrames() const noexcept;

    std::atomic<std::uint32_t> m_sampleRate;
    std::atomic<std::uint32_t> m_outputChannels{2};
    std::array<Voice, kMaxVoices> m_voices{};
    std::array<std::atomic<VoiceHandle>, kMaxVoices> m_live{};
    LinearRamp m_globalVolume{1.0};
    std::array<std::atomic<AudioSource*>, kMaxSources> m_sources{};
    std::atomic<bool> m_rendering{false};
    std::atomic<std::uint64_t> m_framesRendered{0};

    // Timing of the last block, published seqlock-style for readers on other threads.
    std::atomic<std::uint32_t> m_timingSequence{0};
    std::atomic<std::uint64_t> m_timingFirstFrame{0};
    std::atomic<double> m_timingDelaySeconds{0.0};
    std::atomic<std::int64_t> m_timingStampNs{0};
    std::atomic<bool> m_timingRealTime{false};
    std::atomic<std::uint64_t> m_timingBlock{0};
    std::atomic<std::uint32_t> m_timingStream{0};
    std::atomic<std::uint32_t> m_streams{0};

    std::array<float, 2 * kMaxBlockFrames> m_scratch{};
    // Beyond two outputs, each pair is mixed here and then spread over the device's frames.
    std::array<std::array<float, 2 * kMaxBlockFrames>, kMaxPairs> m_pairBuffers{};
    std::array<StereoDouble, kMaxBlockFrames> m_filterSignal{};
    std::array<StereoDouble, kMaxBlockFrames> m_filterDry{};
    LockFreeFifo<EngineCommand, 4096> m_commands;
    // Commands waiting for their frame, in arrival order; audio thread only.
    std::array<EngineCommand, kMaxScheduled> m_scheduled{};
    std::uint32_t m_scheduledCount = 0;
    std::array<EndedPhase, kEndedPhases> m_endedPhases{};
    std::uint32_t m_nextEndedPhase = 0;
    LockFreeFifo<VoiceHandle, 2 * kMaxVoices> m_retired;
};

}  // namespace velmora
