/*
 * Maps an output channel to an output pair with side gains, and derives the click's pan from those
 * same gains so both agree on the side.
 */
#include "services/channel_routing.h"

#include <QString>

#include "platform/debug_log.h"

namespace velmora {

OutputRoute outputRoute(OutputChannel channel) {
    const int first = firstOutputOf(channel);
    // Outputs count from 1 and pairs from 0. Output 4 gives (4 - 1) / 2 = 1, and as 4 is even its
    // gains are 0 left and 1 right.
    const int pair = (first - 1) / 2;
    if (isOutputPair(channel)) return {pair, 1.0, 1.0};
    const bool leftSide = first % 2 == 1;
    return {pair, leftSide ? 1.0 : 0.0, leftSide ? 0.0 : 1.0};
}

OutputChannel placeOnDevice(OutputChannel stored, int outputCount, const char* source) {
    const OutputChannel heard = playableOutputChannel(stored, outputCount);
    if (heard != stored)
        logDebug(QStringLiteral("[Audio] %1 output %2 is not on this device (%3 outputs); it "
                                "plays on %4")
                     .arg(QString::fromLatin1(source),
                          QString::fromStdString(outputChannelLabel(stored, outputCount)))
                     .arg(outputCount)
                     .arg(QString::fromStdString(outputChannelLabel(heard, outputCount))));
    return heard;
}

double routePan(OutputChannel channel) {
    const OutputRoute route = outputRoute(channel);
    return route.right - route.left;
}

}  // namespace velmora
