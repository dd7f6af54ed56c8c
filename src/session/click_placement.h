#pragma once

#include <optional>

#include "services/metronome_service.h"

namespace velmora {

// What places a click that starts on a timeline shared with other devices: asked by the stage
// session at each start and restart, its answer is the value the start is given. UI thread.
class ClickPlacement {
  public:
    virtual ~ClickPlacement() = default;
    // Where a click starting now sounds first; `carriesOn`: it was running a moment ago (a
    // recall, a new tempo) and goes on from the next beat rather than the next bar line.
    // Nothing: at once, from beat 1.
    virtual std::optional<MetronomeService::StartPoint> startPoint(bool carriesOn) = 0;
};

}  // namespace velmora
