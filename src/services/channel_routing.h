#pragma once

#include "models/output_channel.h"

namespace velmora {

// How the engine plays a source on an output channel: the gains of the two sides of one output
// pair (0: outputs 1+2, 1: outputs 3+4, ...).
struct OutputRoute {
    int pair = 0;
    double left = 1.0;
    double right = 1.0;
};

// A pair: 1 / 1 on it; one output: 1 on its side of its pair, 0 on the other.
OutputRoute outputRoute(OutputChannel channel);

// The channel a source (named in `source`, as "Pad") plays on with `outputCount` outputs:
// `stored` when the device has its outputs, else the first pair, with one debug line. The
// stored channel itself is never changed, so the song keeps it for a larger device.
OutputChannel placeOnDevice(OutputChannel stored, int outputCount, const char* source);

// The click's pan for the same sides: 0 for a pair, -1 for an odd output, 1 for an even one.
double routePan(OutputChannel channel);

}  // namespace velmora
