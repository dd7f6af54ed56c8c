#include "audio/heard_timeline.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velmora {
namespace {
constexpr double kNanosPerSecond = 1e9;
// After a plain mean of the first anchors, each anchor's error is followed over this time
// (about fifty blocks of 256 frames), whatever the blocks' length; the drift with a quarter of
// the square of that weight, for critical damping, so a steady drift leaves no lasting error.
constexpr double kFollowSeconds = 0.3;
// No sound card is this far off; a larger estimate is the jitter talking.
constexpr double kMaxDrift = 0.001;
}  // namespace

HeardTimeline::Nanos HeardTimeline::steadyNow() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void HeardTimeline::setSource(const OutputClock* source) {
    m_source = source;
    reset();
}

void HeardTimeline::reset() noexcept {
    m_seeded = false;
    m_lastBlock = 0;
    m_anchors = 0;
    m_drift = 0.0;
    m_stepSeen.reset();
}

void HeardTimeline::refresh() noexcept {
    if (m_source == nullptr) return;
    const OutputAnchor anchor = m_source->outputAnchor();
    if (anchor.block == 0 || anchor.block == m_lastBlock) return;
    add(anchor);
}

double HeardTimeline::nsPerFrame() const noexcept {
    return kNanosPerSecond / static_cast<double>(m_rate) * (1.0 + m_drift);
}

double HeardTimeline::predictedAt(std::uint64_t frame) const noexcept {
    return m_refNs + (static_cast<double>(frame) - static_cast<double>(m_refFrame)) * nsPerFrame();
}

void HeardTimeline::seed(const OutputAnchor& anchor, Nanos heard) noexcept {
    m_seeded = true;
    m_refFrame = anchor.firstFrame;
    m_refNs = static_cast<double>(heard);
    m_anchors = 1;
    m_stepSeen.reset();
}

void HeardTimeline::add(const OutputAnchor& anchor) noexcept {
    m_lastBlock = anchor.block;
    if (!anchor.realTime || anchor.sampleRate == 0) {
        m_seeded = false;
        return;
    }
    const Nanos heard = anchor.renderedNs + anchor.delayNs;
    const bool newStream = anchor.stream != m_stream || anchor.sampleRate != m_rate;
    m_stream = anchor.stream;
    if (!m_seeded || newStream || anchor.firstFrame < m_refFrame) {
        // Another stream, or another device's clock: nothing learned of the last one holds.
        m_rate = anchor.sampleRate;
        m_drift = 0.0;
        seed(anchor, heard);
        return;
    }
    const double error = static_cast<double>(heard) - predictedAt(anchor.firstFrame);
    if (std::abs(error) > static_cast<double>(kStepNs)) {
        // One wrong report is no step: the next anchor must agree (a grown buffering says so in
        // its delay, a stalled stream in its timing).
        const bool confirmed =
            m_stepSeen && std::abs(*m_stepSeen - error) <= static_cast<double>(kStepNs);
        if (confirmed) {
            seed(anchor, heard);
        } else {
            m_stepSeen = error;
        }
        return;
    }
    m_stepSeen.reset();
    const double elapsedNs =
        static_cast<double>(anchor.firstFrame - m_refFrame) * kNanosPerSecond / m_rate;
    const double predicted = predictedAt(anchor.firstFrame);
    ++m_anchors;
    const double steady = -std::expm1(-elapsedNs / (kFollowSeconds * kNanosPerSecond));
    const double follow = std::max(steady, 1.0 / m_anchors);
    m_refNs = predicted + follow * error;
    if (elapsedNs > 0.0)
        m_drift =
            std::clamp(m_drift + steady * steady / 4.0 * error / elapsedNs, -kMaxDrift, kMaxDrift);
    m_refFrame = anchor.firstFrame;
}

bool HeardTimeline::ready() noexcept {
    refresh();
    return m_seeded;
}

std::optional<HeardTimeline::Nanos> HeardTimeline::steadyAt(std::uint64_t frame) noexcept {
    if (!ready()) return std::nullopt;
    return static_cast<Nanos>(std::llround(predictedAt(frame)));
}

std::optional<std::uint64_t> HeardTimeline::frameAt(Nanos steady) noexcept {
    if (!ready()) return std::nullopt;
    const double frame =
        static_cast<double>(m_refFrame) + (static_cast<double>(steady) - m_refNs) / nsPerFrame();
    if (frame <= 0.0) return std::uint64_t{0};
    return static_cast<std::uint64_t>(std::floor(frame));
}

std::uint64_t HeardTimeline::heardNow() noexcept {
    if (m_source == nullptr) return 0;
    if (const std::optional<std::uint64_t> frame = frameAt(steadyNow()))
        return std::min(*frame, m_source->framesRendered());
    return m_source->heardFramePosition();
}

std::uint32_t HeardTimeline::sampleRate() const noexcept {
    if (m_source != nullptr) return m_source->sampleRate();
    return m_rate;
}

}  // namespace velmora
