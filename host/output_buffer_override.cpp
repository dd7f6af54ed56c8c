/*
 * Splits the variable at the slash and checks both halves before filling the settings, so "256/5"
 * gives 256 frames and 0.005 seconds; an unset variable yields one empty part and stops at the
 * count.
 */
#include "output_buffer_override.h"

#include <QString>
#include <QStringList>

namespace velmora {
namespace {
constexpr std::uint32_t kMaxFrames = 16384;
constexpr double kMaxLatencyMs = 1000.0;
}  // namespace

std::optional<EngineSettings> OutputBufferOverride::fromEnvironment() {
    const QStringList parts = qEnvironmentVariable(kVariable).split(QLatin1Char('/'));
    if (parts.size() != 2) return std::nullopt;
    bool framesOk = false;
    bool latencyOk = false;
    const uint frames = parts[0].toUInt(&framesOk);
    const double latencyMs = parts[1].toDouble(&latencyOk);
    // Written as !(x >= 0) so that NaN is refused too; zero latency passes, zero frames do not.
    if (!framesOk || !latencyOk || frames == 0 || frames > kMaxFrames || !(latencyMs >= 0.0) ||
        latencyMs > kMaxLatencyMs)
        return std::nullopt;
    EngineSettings settings;
    settings.framesPerBuffer = frames;
    settings.outputLatencySeconds = latencyMs / 1000.0;
    settings.latencyChosen = true;
    return settings;
}

}  // namespace velmora
