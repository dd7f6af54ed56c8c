#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace velmora {

// Tap tempo: the recent presses, from which a tempo derives. One series for the whole stage,
// whether a press comes from the TAP key, a pedal or any other input, so presses from two of
// them in a row still make one tempo. UI thread.
class TapTempo {
  public:
    // Microseconds on a clock that only moves forward.
    using Clock = std::function<std::int64_t()>;

    // The default clock is the system's monotonic clock, so adjusting the computer's time
    // between two presses cannot produce a nonsense tempo.
    explicit TapTempo(Clock clock = {});

    // One press. Returns the tempo (in the table's tempo range) once the series has two or more
    // presses, or nothing: after a pause of more than 2000 ms a new series begins, and presses
    // within the same millisecond give no tempo. The series keeps the last six presses.
    std::optional<std::int64_t> handleTap();

    const std::deque<std::int64_t>& tapTimes() const { return m_tapTimes; }

    static constexpr std::int64_t kSeriesGapMs = 2000;
    static constexpr std::size_t kMaxTaps = 6;

  private:
    Clock m_clock;
    std::deque<std::int64_t> m_tapTimes;
};

}  // namespace velmora
