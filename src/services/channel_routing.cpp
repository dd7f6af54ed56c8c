#include "services/channel_routing.h"

#include "audio/audio_engine.h"

namespace velmora {

AbsolutePan channelToAbsolutePan(OutputChannel channel) {
    switch (channel) {
        case OutputChannel::ch1:
            return {1.0, 0.0};
        case OutputChannel::ch2:
            return {0.0, 1.0};
        case OutputChannel::both:
            break;
    }
    return {1.0, 1.0};
}

double channelStartPan(OutputChannel channel) {
    switch (channel) {
        case OutputChannel::ch1:
            return -1.0;
        case OutputChannel::ch2:
            return 1.0;
        case OutputChannel::both:
            break;
    }
    return 0.0;
}

void applyChannelRouting(AudioEngine& engine, VoiceHandle handle, OutputChannel channel,
                         double volume) {
    const AbsolutePan pan = channelToAbsolutePan(channel);
    engine.setMix(handle, volume, pan.left, pan.right);
}

}  // namespace velmora
