#pragma once

namespace velmora {

// What the backend knows about the block it asks for.
struct RenderTiming {
    double outputDelaySeconds = 0.0;  // from now until the block's first frame reaches the listener
    bool realTime = false;            // false: offline, the block counts as heard once rendered
};

}  // namespace velmora
