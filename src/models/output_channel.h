#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora {

// Where a source is heard. The ordinal order is the order selectors list the values.
enum class OutputChannel { both = 0, ch1 = 1, ch2 = 2 };

inline constexpr std::array<OutputChannel, 3> kAllOutputChannels = {
    OutputChannel::both, OutputChannel::ch1, OutputChannel::ch2};

// JSON form of the channel: 0, 1 or 2.
constexpr int outputChannelCode(OutputChannel channel) {
    return static_cast<int>(channel);
}

// Text shown by the mixer's selectors and the save dialog.
constexpr std::string_view outputChannelLabel(OutputChannel channel) {
    switch (channel) {
        case OutputChannel::ch1:
            return "CH 1";
        case OutputChannel::ch2:
            return "CH 2";
        case OutputChannel::both:
            break;
    }
    return "L+R";
}

// 1 and 2 select one side; every other code (0, negative, 3 and above) means both sides.
constexpr OutputChannel outputChannelFromCode(std::int64_t code) {
    if (code == 1) return OutputChannel::ch1;
    if (code == 2) return OutputChannel::ch2;
    return OutputChannel::both;
}

}  // namespace velmora
