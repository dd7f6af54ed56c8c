#pragma once

#include "audio/audio_handles.h"
#include "models/output_channel.h"

namespace velmora {

class AudioEngine;

// Left and right gains of a voice on an output channel.
struct AbsolutePan {
    double left;
    double right;
};

// both: 1 / 1, ch1: 1 / 0 (left only), ch2: 0 / 1 (right only).
AbsolutePan channelToAbsolutePan(OutputChannel channel);

// The pan a voice starts with on `channel`: 0, -1 or 1, giving the same sides as above.
double channelStartPan(OutputChannel channel);

// Puts a sounding voice on `channel` at `volume` (0 to 1), side gains and volume in one engine
// command so no block is rendered with one and not the other. UI thread; engine errors
// propagate as AudioEngineError.
void applyChannelRouting(AudioEngine& engine, VoiceHandle handle, OutputChannel channel,
                         double volume);

}  // namespace velmora
