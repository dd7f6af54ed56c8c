#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// Where a source is heard, among a device's outputs: both outputs of the first pair (code 0),
// one output alone (codes 1 to 16: output n) or another adjacent pair (code 100 + its first
// output: 103 is outputs 3+4). Codes 0, 1 and 2 are all a stereo device offers, in the order its
// selectors list them; readers that know only those take every other code as both, so a song
// set up for a larger interface still plays on the first pair there.
enum class OutputChannel : int { both = 0, ch1 = 1, ch2 = 2 };

inline constexpr int kMaxOutputs = 16;
inline constexpr int kPairCodeBase = 100;

inline constexpr std::array<OutputChannel, 3> kAllOutputChannels = {
    OutputChannel::both, OutputChannel::ch1, OutputChannel::ch2};

// Output `output` (1 to kMaxOutputs) alone.
constexpr OutputChannel singleOutput(int output) {
    return static_cast<OutputChannel>(output);
}

// The pair starting at odd output `firstOutput`; the pair of outputs 1 and 2 is `both`.
constexpr OutputChannel outputPair(int firstOutput) {
    return firstOutput == 1 ? OutputChannel::both
                            : static_cast<OutputChannel>(kPairCodeBase + firstOutput);
}

// JSON form of the channel.
constexpr int outputChannelCode(OutputChannel channel) {
    return static_cast<int>(channel);
}

constexpr bool isOutputPair(OutputChannel channel) {
    return channel == OutputChannel::both || outputChannelCode(channel) > kPairCodeBase;
}

// The first (or only) output the channel uses, from 1.
constexpr int firstOutputOf(OutputChannel channel) {
    const int code = outputChannelCode(channel);
    if (code == 0) return 1;
    return code > kPairCodeBase ? code - kPairCodeBase : code;
}

// The last output the channel uses, from 1.
constexpr int lastOutputOf(OutputChannel channel) {
    return isOutputPair(channel) ? firstOutputOf(channel) + 1 : firstOutputOf(channel);
}

// Every known code gives its channel; every other value (negative, 17 to 102, an even pair
// start, beyond the last pair) means both sides of the first pair.
constexpr OutputChannel outputChannelFromCode(std::int64_t code) {
    if (code >= 1 && code <= kMaxOutputs) return singleOutput(static_cast<int>(code));
    const std::int64_t first = code - kPairCodeBase;
    if (first >= 3 && first < kMaxOutputs && first % 2 == 1)
        return outputPair(static_cast<int>(first));
    return OutputChannel::both;
}

// Whether a device with `outputCount` outputs has every output the channel uses.
constexpr bool outputChannelFits(OutputChannel channel, int outputCount) {
    return lastOutputOf(channel) <= outputCount;
}

// The channel heard on a device with `outputCount` outputs: itself when it fits, else both
// outputs of the first pair.
constexpr OutputChannel playableOutputChannel(OutputChannel channel, int outputCount) {
    return outputChannelFits(channel, outputCount) ? channel : OutputChannel::both;
}

// Text shown by the mixer's selectors and the save dialog: "L+R", "CH n", "3+4". Beside other
// pairs, the first pair is named by its outputs too ("1+2").
std::string outputChannelLabel(OutputChannel channel, int outputCount = 2);

// The choices a device with `outputCount` outputs offers, pair by pair: each pair, then its two
// outputs alone. A stereo device offers L+R, CH 1 and CH 2; an odd last output stands alone.
std::vector<OutputChannel> outputChannelChoices(int outputCount);

}  // namespace velmora
