#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace velmora {

class OutputClock;

// When a stream frame reaches the listener, on a clock of the caller's (microseconds), and
// back: read from the output's frame counter and delay, as the beat lamps are. The output's
// estimate wavers with its callbacks' own timing, so readings are averaged: a plain mean of the
// first ones, then a slow follow for the drift between the sound card's clock and the caller's.
// UI thread.
class HeardTimeline {
  public:
    HeardTimeline(const OutputClock& output, std::function<std::int64_t()> nowMicros);

    // One reading; nothing while the stream plays nothing.
    void update();
    void reset() { m_frameZeroUs.reset(); }
    std::optional<std::int64_t> microsAt(std::uint64_t frame) const;
    std::optional<std::uint64_t> frameAt(std::int64_t micros) const;

  private:
    const OutputClock& m_output;
    std::function<std::int64_t()> m_now;
    std::optional<double> m_frameZeroUs;  // the caller's time of stream frame 0
    int m_readings = 0;
};

}  // namespace velmora
