#include "services/channel_routing.h"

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

}  // namespace velmora
