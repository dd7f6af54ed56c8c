#pragma once

#include <algorithm>
#include <cstdint>

namespace velmora {

// A value that moves in a straight line to a target over a whole number of frames. Frame k of
// the ramp (k = 0 first) carries start + (target - start) * (k + 1) / length, so the last frame
// of the ramp is exactly the target: a fade to 0 leaves nothing to cut when the voice stops.
// Audio thread (or whoever owns the mixer); no allocation.
class LinearRamp {
  public:
    explicit LinearRamp(double value = 0.0) noexcept : m_start(value), m_target(value) {}

    void set(double value) noexcept {
        m_start = m_target = value;
        m_length = m_done = 0;
    }

    void rampTo(double target, std::uint32_t frames) noexcept {
        if (frames == 0) {
            set(target);
            return;
        }
        m_start = current();
        m_target = target;
        m_length = frames;
        m_done = 0;
    }

    bool active() const noexcept { return m_done < m_length; }
    double target() const noexcept { return m_target; }
    // Change per frame while active: frame k from the end of the ramp (k = 0 the last) carries
    // target() - slope() * k.
    double slope() const noexcept { return m_length == 0 ? 0.0 : (m_target - m_start) / m_length; }
    std::uint32_t remaining() const noexcept { return m_length - m_done; }

    // The value of the frame last produced (the start value before any frame).
    double current() const noexcept { return valueAtOffset(0); }

    // The value of the frame `offset + 1` frames ahead of the last one produced; offset 0 is
    // the next frame.
    double next(std::uint32_t offset) const noexcept { return valueAtOffset(offset + 1); }

    void advance(std::uint32_t frames) noexcept {
        if (!active()) return;
        m_done = frames >= remaining() ? m_length : m_done + frames;
        if (m_done == m_length) set(m_target);
    }

  private:
    double valueAtOffset(std::uint32_t offset) const noexcept {
        if (m_length == 0) return m_target;
        const std::uint64_t position = std::uint64_t{m_done} + offset;
        if (position >= m_length) return m_target;
        return m_start + (m_target - m_start) * (static_cast<double>(position) / m_length);
    }

    double m_start;
    double m_target;
    std::uint32_t m_length = 0;
    std::uint32_t m_done = 0;
};

}  // namespace velmora
