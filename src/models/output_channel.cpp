/*
 * Turns output channels into selector text and lists the choices for a given output count.
 */
#include "models/output_channel.h"

#include <algorithm>

namespace velmora {

std::string outputChannelLabel(OutputChannel channel, int outputCount) {
    const int first = firstOutputOf(channel);
    if (!isOutputPair(channel)) return "CH " + std::to_string(first);
    if (channel == OutputChannel::both && outputCount <= 2) return "L+R";
    return std::to_string(first) + "+" + std::to_string(first + 1);
}

std::vector<OutputChannel> outputChannelChoices(int outputCount) {
    // Counts below 2 are treated as stereo, and those above kMaxOutputs are cut to it.
    const int outputs = std::clamp(outputCount, 2, kMaxOutputs);
    std::vector<OutputChannel> choices;
    // Steps through odd outputs: 5 outputs give the pair 1+2, 1, 2, the pair 3+4, 3, 4, then 5
    // alone.
    for (int first = 1; first <= outputs; first += 2) {
        if (first + 1 <= outputs) choices.push_back(outputPair(first));
        choices.push_back(singleOutput(first));
        if (first + 1 <= outputs) choices.push_back(singleOutput(first + 1));
    }
    return choices;
}

}  // namespace velmora
