#pragma once

#include <atomic>
#include <chrono>
#include <optional>

#include "audio_backend.h"
#include "sound_server_probe.h"

namespace velmora {

// Real output through PortAudio: one float stream on the chosen device, with the outputs asked.
// With no device, or when PortAudio cannot start, its members fail with a readable reason instead
// of crashing. A stream that dies (device unplugged, driver error) or stops calling back is
// reported by pollFailure(); the engine then closes it.
class PortAudioBackend : public AudioBackend {
  public:
    PortAudioBackend() = default;
    // ALSA's devices that hand their audio to a desktop sound server rather than to a card.
    static bool feedsSoundServer(const std::string& name);
    ~PortAudioBackend() override;
    PortAudioBackend(const PortAudioBackend&) = delete;
    PortAudioBackend& operator=(const PortAudioBackend&) = delete;

    void initialize() override;
    void terminate() noexcept override;
    std::vector<PlaybackDevice> devices() override;
    int defaultDeviceId() override;
    void openStream(const StreamRequest& request, AudioRenderer& renderer) override;
    void closeStream() noexcept override;
    bool isStreamOpen() const noexcept override { return m_stream != nullptr; }
    std::optional<std::string> pollFailure() noexcept override;
    std::uint64_t underrunCount() const noexcept override {
        return m_underruns.load(std::memory_order_relaxed);
    }
    std::optional<std::string> takeSchedulingRefusal() noexcept override;

  private:
    struct Callbacks;  // PortAudio's C entry points, kept out of this header
    friend struct Callbacks;

    void requireInitialized() const;

    bool m_initialized = false;
    SoundServerProbe m_serverProbe;
    void* m_stream = nullptr;  // PaStream
    AudioRenderer* m_renderer = nullptr;
    double m_reportedLatency = 0.0;
    std::atomic<std::uint64_t> m_callbacks{0};
    std::atomic<bool> m_finished{false};
    std::atomic<std::uint64_t> m_underruns{0};
    // Real-time scheduling: the priority the UI thread chose at open; the audio thread asks for
    // it in its first block and leaves the outcome (0 or an errno value) for the UI thread.
    static constexpr int kSchedulingNotAsked = -1;
    int m_realtimePriority = 0;
    bool m_schedulingAsked = false;  // audio thread
    std::atomic<int> m_schedulingOutcome{kSchedulingNotAsked};
    bool m_schedulingReported = false;  // UI thread
    // Watchdog state, UI thread.
    std::uint64_t m_lastCallbacks = 0;
    std::chrono::steady_clock::time_point m_lastProgress;
};

}  // namespace velmora
