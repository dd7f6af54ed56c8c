/*
 * Brings a stored song's values into the controls' ranges on a copy and lists each change as text.
 * Only bpm, the three volumes and lowCut are checked; the other fields, the section map included,
 * pass as stored.
 */
#include "models/audible_config.h"

#include <cmath>

#include "models/parameter_table.h"

namespace velmora {
namespace {

void clampWhole(const Parameter& parameter, std::int64_t& value, QStringList& clamped) {
    const std::int64_t safe = parameter.clampWhole(value);
    if (safe == value) return;
    // The key is a string_view, which promises no terminator, so its length is passed along.
    clamped << QStringLiteral("%1 %2 -> %3")
                   .arg(QLatin1String(parameter.key.data(),
                                      static_cast<qsizetype>(parameter.key.size())))
                   .arg(value)
                   .arg(safe);
    value = safe;
}

}  // namespace

AudibleConfig AudibleConfig::of(const AppConfig& stored) {
    AudibleConfig audible{stored, {}};
    AppConfig& config = audible.config;
    clampWhole(params::tempo, config.bpm, audible.clamped);
    clampWhole(params::clickLevel, config.metVol, audible.clamped);
    clampWhole(params::padLevel, config.padVol, audible.clamped);
    clampWhole(params::masterLevel, config.masterVol, audible.clamped);
    const double lowCut = params::lowCut.clamp(config.lowCut);
    // A NaN gets an entry and a replacement too.
    if (lowCut != config.lowCut || std::isnan(config.lowCut)) {
        audible.clamped << QStringLiteral("lowCut %1 -> %2").arg(config.lowCut).arg(lowCut);
        config.lowCut = lowCut;
    }
    return audible;
}

}  // namespace velmora
