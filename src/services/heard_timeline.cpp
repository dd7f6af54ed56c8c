/*
 * Keeps one running estimate of the caller's time at stream frame 0, which update() refines with
 * each reading and both conversions extend linearly at the current sample rate. Until a first
 * reading is in, or while the rate is 0, the conversions give nullopt.
 */
#include "services/heard_timeline.h"

#include <cmath>

#include "audio/output_clock.h"

namespace velmora {
namespace {
constexpr int kMeanReadings = 50;
constexpr double kFollow = 0.02;
constexpr double kMicrosPerSecond = 1e6;
}  // namespace

HeardTimeline::HeardTimeline(const OutputClock& output, std::function<std::int64_t()> nowMicros)
    : m_output(output), m_now(std::move(nowMicros)) {}

void HeardTimeline::update() {
    const std::uint32_t rate = m_output.sampleRate();
    const std::uint64_t heard = m_output.heardFramePosition();
    if (rate == 0 || heard == 0) return;
    // At 48000 Hz, frame 96000 heard at 5,000,000 puts frame 0 at 3,000,000.
    const double measured =
        static_cast<double>(m_now()) - static_cast<double>(heard) * kMicrosPerSecond / rate;
    if (!m_frameZeroUs) {
        m_frameZeroUs = measured;
        m_readings = 1;
        return;
    }
    ++m_readings;
    // Weights 1/2, 1/3 and so on give the plain mean so far; at the 50th reading 1/50 equals
    // kFollow, so the switch makes no jump.
    const double weight = m_readings <= kMeanReadings ? 1.0 / m_readings : kFollow;
    *m_frameZeroUs += weight * (measured - *m_frameZeroUs);
}

std::optional<std::int64_t> HeardTimeline::microsAt(std::uint64_t frame) const {
    const std::uint32_t rate = m_output.sampleRate();
    if (!m_frameZeroUs || rate == 0) return std::nullopt;
    return static_cast<std::int64_t>(
        std::llround(*m_frameZeroUs + static_cast<double>(frame) * kMicrosPerSecond / rate));
}

std::optional<std::uint64_t> HeardTimeline::frameAt(std::int64_t micros) const {
    const std::uint32_t rate = m_output.sampleRate();
    if (!m_frameZeroUs || rate == 0) return std::nullopt;
    const double frame = (static_cast<double>(micros) - *m_frameZeroUs) * rate / kMicrosPerSecond;
    if (frame <= 0.0) return std::uint64_t{0};
    return static_cast<std::uint64_t>(std::llround(frame));
}

}  // namespace velmora
