#pragma once

#include <cstdint>

namespace velmora {

// Which stream frame is reaching the listener now: frames handed to the device minus the
// device's output latency. Implemented by the engine; readable from any thread.
class OutputClock {
  public:
    virtual ~OutputClock() = default;
    // Stream frame index (same numbering as RenderBlock::firstFrame) being heard at this moment.
    virtual std::uint64_t heardFramePosition() const noexcept = 0;
    virtual std::uint32_t sampleRate() const noexcept = 0;
};

}  // namespace velmora
