#include "audio/heard_timeline.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velmora {
namespace {
constexpr double kNanosPerSecond = 1e9;
// The first anchors are fitted with a line for this long. After it each anchor's error is
// followed over kFollowSeconds (about fifty blocks of 256 frames), whatever the blocks' length,
// and the drift far more slowly than critical damping would (a hundredth of a quarter of the
// square of that weight): the fit has found it already, a card's drift changes over minutes,
// and a drift that wavers with the jitter moves the bar lines seconds ahead.
constexpr double kFitSeconds = 2.0;
constexpr double kFollowSeconds = 0.3;
constexpr double kDriftDamping = 0.01;
// The drift a sound card may plausibly have, as the fit's prior, and the least jitter the fit
// assumes of anchors that happen to agree exactly.
constexpr double kPriorDrift = 200e-6;
constexpr double kLeastJitterNs = 20'000.0;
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
    m_fit = Fit{anchor.firstFrame, static_cast<double>(heard), m_drift};
    m_fit->take(0.0, 0.0);
}

void HeardTimeline::Fit::take(double x, double y) noexcept {
    ++count;
    sumX += x;
    sumY += y;
    sumXX += x * x;
    sumXY += x * y;
    sumYY += y * y;
}

// The line through the anchors so far: where the last one's frame is heard, and how long a
// frame lasts. Over a short span the anchors' jitter says little about the drift, so the
// slope leans on the drift known before (none at first) as much as the jitter seen so far
// warrants, and lets go of it as the span grows.
void HeardTimeline::takeFit(std::uint64_t frame) noexcept {
    const Fit& fit = *m_fit;
    const double nominal = kNanosPerSecond / static_cast<double>(m_rate);
    const double meanX = fit.sumX / fit.count;
    const double meanY = fit.sumY / fit.count;
    const double spreadXX = fit.sumXX - fit.count * meanX * meanX;
    const double spreadXY = fit.sumXY - fit.count * meanX * meanY;
    const double spreadYY = fit.sumYY - fit.count * meanY * meanY;
    double jitter = kLeastJitterNs * kLeastJitterNs;
    if (fit.count > 2.0 && spreadXX > 0.0)
        jitter = std::max(jitter, (spreadYY - spreadXY * spreadXY / spreadXX) / (fit.count - 2.0));
    const double priorSpread = kPriorDrift * nominal;
    const double weight = jitter / (priorSpread * priorSpread);
    const double prior = fit.priorDrift * nominal;
    double deviation = (spreadXY + weight * prior) / (spreadXX + weight);
    deviation = std::clamp(deviation, -kMaxDrift * nominal, kMaxDrift * nominal);
    const double x = static_cast<double>(frame - fit.firstFrame);
    m_refFrame = frame;
    m_refNs = fit.firstNs + nominal * x + meanY + deviation * (x - meanX);
    m_drift = deviation / nominal;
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
        // Another stream: its frames start anew against time. The card's drift is kept as the
        // first guess of the new fit (it is most likely the same card), unless the rate says
        // otherwise.
        if (anchor.sampleRate != m_rate) m_drift = 0.0;
        m_rate = anchor.sampleRate;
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
    ++m_anchors;
    if (m_fit) {
        // At first a straight line through every anchor: the drift is known within a second or
        // two, instead of being followed up slowly from nothing.
        const double x = static_cast<double>(anchor.firstFrame - m_fit->firstFrame);
        // Against the nominal rate, so the sums hold microseconds rather than seconds.
        m_fit->take(x, static_cast<double>(heard) - m_fit->firstNs -
                           x * kNanosPerSecond / static_cast<double>(m_rate));
        takeFit(anchor.firstFrame);
        if (x * kNanosPerSecond / m_rate >= kFitSeconds * kNanosPerSecond) m_fit.reset();
        return;
    }
    const double elapsedNs =
        static_cast<double>(anchor.firstFrame - m_refFrame) * kNanosPerSecond / m_rate;
    const double predicted = predictedAt(anchor.firstFrame);
    const double steady = -std::expm1(-elapsedNs / (kFollowSeconds * kNanosPerSecond));
    m_refNs = predicted + steady * error;
    if (elapsedNs > 0.0)
        m_drift = std::clamp(m_drift + kDriftDamping * steady * steady / 4.0 * error / elapsedNs,
                             -kMaxDrift, kMaxDrift);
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
