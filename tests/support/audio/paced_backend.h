#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/audio_backend.h"

namespace velmora::test {

// A sound card that plays in real time: a thread of its own asks for a block every block's
// length of steady time and says each block is heard a fixed delay (kDelaySeconds unless told)
// after it was asked for, as a device's buffering would. It keeps where each click of the stream
// begins and when that moment is heard, so a test can set what a MIDI receiver got beside what was
// played.
class PacedBackend final : public AudioBackend {
  public:
    static constexpr double kDelaySeconds = 0.035;
    static constexpr std::uint32_t kBlockFrames = 256;

    struct Onset {
        std::uint64_t frame = 0;
        std::int64_t heardNs = 0;  // std::chrono::steady_clock, since its epoch
    };

    // `skewPpm`: how much faster than the steady clock the card's own clock runs (a card at
    // +137 ppm plays 44,106 frames in a steady second at 44.1 kHz), as real cards drift.
    // `delaySeconds`: how long after it is asked for a block is heard.
    explicit PacedBackend(double skewPpm = 0.0, double delaySeconds = kDelaySeconds)
        : m_skew(1.0 + skewPpm * 1e-6), m_delaySeconds(delaySeconds) {}
    ~PacedBackend() override;
    PacedBackend(const PacedBackend&) = delete;
    PacedBackend& operator=(const PacedBackend&) = delete;

    void initialize() override {}
    void terminate() noexcept override { closeStream(); }
    std::vector<PlaybackDevice> devices() override { return {{0, "Paced", true}}; }
    int defaultDeviceId() override { return 0; }
    void openStream(const StreamRequest& request, AudioRenderer& renderer) override;
    void closeStream() noexcept override;
    bool isStreamOpen() const noexcept override { return m_thread.joinable(); }
    std::optional<std::string> pollFailure() noexcept override { return std::nullopt; }
    // Blocks asked for after their moment had passed: what a card would have played as gaps.
    std::uint64_t underrunCount() const noexcept override {
        return m_late.load(std::memory_order_relaxed);
    }

    // Any thread, once the stream plays: when frame `frame` is heard.
    std::int64_t heardNanoseconds(std::uint64_t frame) const;
    // Any thread: the onsets found since the last call, oldest first.
    std::vector<Onset> takeOnsets();

  private:
    void play(StreamRequest request, AudioRenderer* renderer);
    void findOnsets(const std::vector<float>& block, std::uint32_t channels,
                    std::uint64_t firstFrame, std::int64_t heardNs, std::uint32_t rate);

    std::thread m_thread;
    std::atomic<bool> m_playing{false};
    std::atomic<std::uint64_t> m_late{0};
    std::atomic<std::int64_t> m_firstHeardNs{0};  // frame 0
    std::atomic<std::uint32_t> m_rate{0};
    const double m_skew;
    const double m_delaySeconds;
    std::uint64_t m_quietFrames = 0;  // the player thread's own
    std::mutex m_mutex;
    std::vector<Onset> m_onsets;
};

}  // namespace velmora::test
