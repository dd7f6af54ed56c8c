#include "support/audio/paced_backend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "audio/realtime_scheduling.h"

namespace velmora::test {
namespace {
using Steady = std::chrono::steady_clock;
// A click begins where the stream rises out of silence that lasted at least this long; the
// clicks' own tails end well inside it.
constexpr std::uint64_t kSilenceBeforeClick = 4410;
constexpr float kSilent = 1e-5F;

std::int64_t nanosecondsOf(Steady::time_point when) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
}
}  // namespace

PacedBackend::~PacedBackend() {
    closeStream();
}

void PacedBackend::openStream(const StreamRequest& request, AudioRenderer& renderer) {
    closeStream();
    m_playing.store(true);
    m_quietFrames = kSilenceBeforeClick;
    m_thread = std::thread([this, request, &renderer] { play(request, &renderer); });
}

void PacedBackend::closeStream() noexcept {
    m_playing.store(false);
    if (m_thread.joinable()) m_thread.join();
}

void PacedBackend::play(StreamRequest request, AudioRenderer* renderer) {
    // As a card's callback runs: busy programs of ordinary priority do not hold it up.
    RealtimeScheduling::raiseCallingThread(RealtimeScheduling::audioPriority());
    const std::uint32_t rate = request.sampleRate;
    m_rate.store(rate);
    std::vector<float> block(std::size_t{kBlockFrames} * request.channels);
    const std::int64_t startNs = nanosecondsOf(Steady::now());
    m_firstHeardNs.store(startNs + static_cast<std::int64_t>(m_delaySeconds * 1e9));
    std::uint64_t frame = 0;
    while (m_playing.load(std::memory_order_relaxed)) {
        // The card's own clock: frame f is heard at start + delay + f / rate, however late the
        // block was asked for; a block asked for after that moment was a gap.
        const std::int64_t dueNs =
            startNs + static_cast<std::int64_t>(static_cast<double>(frame) * 1e9 / (rate * m_skew));
        const std::int64_t heardNs = heardNanoseconds(frame);
        std::this_thread::sleep_until(Steady::time_point(std::chrono::nanoseconds(dueNs)));
        const std::int64_t nowNs = nanosecondsOf(Steady::now());
        if (nowNs > heardNs) m_late.fetch_add(1, std::memory_order_relaxed);
        RenderTiming timing;
        timing.realTime = true;
        timing.outputDelaySeconds = std::max(0.0, static_cast<double>(heardNs - nowNs) * 1e-9);
        renderer->render(block.data(), kBlockFrames, timing);
        findOnsets(block, request.channels, frame, heardNs, rate);
        frame += kBlockFrames;
    }
}

void PacedBackend::findOnsets(const std::vector<float>& block, std::uint32_t channels,
                              std::uint64_t firstFrame, std::int64_t heardNs, std::uint32_t rate) {
    for (std::uint32_t i = 0; i < kBlockFrames; ++i) {
        float loudest = 0.0F;
        for (std::uint32_t c = 0; c < channels; ++c)
            loudest = std::max(loudest, std::abs(block[std::size_t{i} * channels + c]));
        if (loudest < kSilent) {
            ++m_quietFrames;
            continue;
        }
        if (m_quietFrames >= kSilenceBeforeClick) {
            const std::lock_guard lock(m_mutex);
            m_onsets.push_back(
                {firstFrame + i, heardNs + static_cast<std::int64_t>(static_cast<double>(i) * 1e9 /
                                                                     (rate * m_skew))});
        }
        m_quietFrames = 0;
    }
}

std::int64_t PacedBackend::heardNanoseconds(std::uint64_t frame) const {
    const double rate = static_cast<double>(m_rate.load());
    return m_firstHeardNs.load() +
           static_cast<std::int64_t>(rate > 0 ? static_cast<double>(frame) * 1e9 / (rate * m_skew)
                                              : 0.0);
}

std::vector<PacedBackend::Onset> PacedBackend::takeOnsets() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_onsets, {});
}

}  // namespace velmora::test
