/*
 * Derives a tempo from the mean gap between recent presses: each press is timed, joins the series
 * or begins a new one, and from the second on the gaps are averaged afresh.
 */
#include "session/tap_tempo.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "models/parameter_table.h"

namespace velmora {
namespace {

constexpr std::int64_t kMicrosPerMilli = 1000;
constexpr double kMillisPerMinute = 60000.0;

std::int64_t steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TapTempo::TapTempo(Clock clock) : m_clock(clock ? std::move(clock) : Clock(steadyMicros)) {}

std::optional<std::int64_t> TapTempo::handleTap() {
    const std::int64_t now = m_clock();
    if (!m_tapTimes.empty()) {
        // Compared below in whole milliseconds, so a gap of 2000.9 ms counts as 2000 and keeps the
        // series.
        const std::int64_t sinceLast = now - m_tapTimes.back();
        // A clock that went backwards cannot belong to the same series either.
        if (sinceLast < 0 || sinceLast / kMicrosPerMilli > kSeriesGapMs) m_tapTimes.clear();
    }
    m_tapTimes.push_back(now);
    if (m_tapTimes.size() > kMaxTaps) m_tapTimes.pop_front();
    if (m_tapTimes.size() < 2) return std::nullopt;

    std::int64_t sum = 0;
    for (std::size_t i = 1; i < m_tapTimes.size(); ++i) {
        sum += (m_tapTimes[i] - m_tapTimes[i - 1]) / kMicrosPerMilli;  // whole milliseconds
    }
    const double mean = static_cast<double>(sum) / static_cast<double>(m_tapTimes.size() - 1);
    // Presses within one millisecond average 0, which cannot be divided by; a mean of 500 ms gives
    // 60000 / 500 = 120.
    if (mean <= 0) return std::nullopt;
    return params::tempo.clampWhole(std::llround(kMillisPerMinute / mean));
}

}  // namespace velmora
