#pragma once

#include <cstdint>

namespace velmora {

// One rendered block as the output reported it: its first stream frame was rendered at
// `renderedNs` on the steady clock and reaches the listener `delayNs` later. `block` counts the
// blocks rendered (0: none yet); `stream` counts the streams opened, so a follower knows when
// frames and time part company.
struct OutputAnchor {
    std::uint64_t firstFrame = 0;
    std::int64_t renderedNs = 0;  // std::chrono::steady_clock, since its epoch
    std::int64_t delayNs = 0;
    std::uint32_t sampleRate = 0;
    bool realTime = false;  // false: offline, a block counts as heard once rendered
    std::uint64_t block = 0;
    std::uint32_t stream = 0;
};

// Which stream frame is reaching the listener now: frames handed to the device minus the
// device's output latency. Implemented by the engine; readable from any thread.
class OutputClock {
  public:
    virtual ~OutputClock() = default;
    // Stream frame index (same numbering as RenderBlock::firstFrame) being heard at this moment,
    // from the last block's anchor alone. Followers that need a steady answer read it through a
    // HeardTimeline.
    virtual std::uint64_t heardFramePosition() const noexcept = 0;
    virtual std::uint32_t sampleRate() const noexcept = 0;
    // The last block's anchor; `block` 0 while nothing has been rendered. A clock without
    // anchors is followed by its heardFramePosition alone.
    virtual OutputAnchor outputAnchor() const noexcept { return {}; }
    // Frames rendered so far; nothing is heard before it is rendered.
    virtual std::uint64_t framesRendered() const noexcept { return heardFramePosition(); }
};

}  // namespace velmora
