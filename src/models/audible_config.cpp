/*
 * Brings a copy of a stored configuration into the ranges the controls allow and notes each
 * correction as text. The stored object is left untouched, so a caller can play the result without
 * altering the song.
 */
#include "models/audible_config.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

void clampWhole(const char* name, std::int64_t& value, std::int64_t low, std::int64_t high,
                QStringList& clamped) {
    const std::int64_t safe = std::clamp(value, low, high);
    if (safe == value) return;
    // The entry is built before the value is overwritten, so it shows both: a bpm of 300 gives
    // "bpm 300 -> 240".
    clamped << QStringLiteral("%1 %2 -> %3").arg(QLatin1String(name)).arg(value).arg(safe);
    value = safe;
}

}  // namespace

AudibleConfig AudibleConfig::of(const AppConfig& stored) {
    AudibleConfig audible{stored, {}};
    AppConfig& config = audible.config;
    clampWhole("bpm", config.bpm, kMinBpm, kMaxBpm, audible.clamped);
    clampWhole("metVol", config.metVol, kMinPercent, kMaxPercent, audible.clamped);
    clampWhole("padVol", config.padVol, kMinPercent, kMaxPercent, audible.clamped);
    clampWhole("masterVol", config.masterVol, kMinPercent, kMaxPercent, audible.clamped);
    // NaN needs its own test because it compares false with both bounds, so std::clamp would hand
    // it back unchanged.
    const double lowCut =
        std::isnan(config.lowCut) ? kMinLowCut : std::clamp(config.lowCut, kMinLowCut, kMaxLowCut);
    if (lowCut != config.lowCut || std::isnan(config.lowCut)) {
        audible.clamped << QStringLiteral("lowCut %1 -> %2").arg(config.lowCut).arg(lowCut);
        config.lowCut = lowCut;
    }
    return audible;
}

}  // namespace velmora
