#pragma once

#include <cstdint>
#include <optional>

#include "audio/output_clock.h"

namespace velmora {

// The one mapping between stream frames and the moments they reach the listener, on the steady
// clock: the beat lamps, the MIDI clock, a song's MIDI messages and Link's bar lines all read it.
//
// It is fed the output's anchor of each block (first frame, when it was rendered, the output's
// delay). Each anchor says when one frame is heard, give or take the callback's own timing, so
// the anchors are smoothed: a straight line through the first two seconds of them, then a
// second-order follow that takes up the drift between the sound card's clock and the system's
// without lagging behind it.
// A new stream, a change of delay (the buffering grew) or a jump the next anchor confirms is
// taken at once rather than smoothed over. An output that is not real time (offline rendering)
// counts a frame as heard as soon as it is rendered.
//
// UI thread. The source must outlive it or be cleared first.
class HeardTimeline {
  public:
    using Nanos = std::int64_t;  // steady clock, since its epoch

    // Anchors that disagree with the timeline by more than this are a step, not jitter.
    static constexpr Nanos kStepNs = 4'000'000;

    HeardTimeline() = default;
    explicit HeardTimeline(const OutputClock* source) : m_source(source) {}

    void setSource(const OutputClock* source);
    const OutputClock* source() const { return m_source; }

    // Takes in the source's newest anchor when it has not been seen yet. The queries do it.
    void refresh() noexcept;
    // One block's anchor (the source's, or a test's).
    void add(const OutputAnchor& anchor) noexcept;
    void reset() noexcept;

    // Whether frames and time are related yet (a real-time anchor was taken in).
    bool ready() noexcept;
    // When `frame` is heard; none before the first real-time anchor.
    std::optional<Nanos> steadyAt(std::uint64_t frame) noexcept;
    // The frame heard at `steady`; none before the first real-time anchor.
    std::optional<std::uint64_t> frameAt(Nanos steady) noexcept;
    // The frame reaching the listener now: from the timeline in real time, the source's own
    // count otherwise (offline, every rendered frame is heard). 0 without a source.
    std::uint64_t heardNow() noexcept;
    std::uint32_t sampleRate() const noexcept;
    // How much longer than its nominal length a frame lasts on the steady clock, as a ratio
    // (+1e-4: the card runs 100 ppm slow); 0 until learned.
    double drift() const noexcept { return m_seeded ? m_drift : 0.0; }

    static Nanos steadyNow() noexcept;

  private:
    // Sums of a least-squares line through the anchors since the last seed: x frames and y ns
    // after its first.
    struct Fit {
        std::uint64_t firstFrame = 0;
        double firstNs = 0.0;
        double priorDrift = 0.0;
        double count = 0.0;
        double sumX = 0.0;
        double sumY = 0.0;
        double sumXX = 0.0;
        double sumXY = 0.0;
        double sumYY = 0.0;
        void take(double x, double y) noexcept;
    };

    void seed(const OutputAnchor& anchor, Nanos heard) noexcept;
    void takeFit(std::uint64_t frame) noexcept;
    double nsPerFrame() const noexcept;
    double predictedAt(std::uint64_t frame) const noexcept;

    const OutputClock* m_source = nullptr;
    bool m_seeded = false;
    std::uint64_t m_lastBlock = 0;
    std::uint32_t m_stream = 0;
    std::uint32_t m_rate = 0;
    std::uint64_t m_refFrame = 0;  // the frame of the last anchor taken in
    double m_refNs = 0.0;          // when it is heard, as smoothed
    double m_drift = 0.0;          // the card's clock against the steady clock, as a ratio
    int m_anchors = 0;
    std::optional<double> m_stepSeen;  // the error of an unconfirmed step
    std::optional<Fit> m_fit;          // while the first anchors are fitted
};

}  // namespace velmora
