#pragma once

#include "models/output_channel.h"

namespace velmora {

// Left and right gains of a voice on an output channel.
struct AbsolutePan {
    double left;
    double right;
};

// both: 1 / 1, ch1: 1 / 0 (left only), ch2: 0 / 1 (right only).
AbsolutePan channelToAbsolutePan(OutputChannel channel);

// The pan a voice starts with on `channel`: 0, -1 or 1, giving the same sides as above.
double channelStartPan(OutputChannel channel);

}  // namespace velmora
