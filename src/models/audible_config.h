#pragma once

#include <QString>
#include <QStringList>

#include "models/app_config.h"

namespace velmora {

// A stored configuration as the controls can produce it. A song keeps what its file says, but
// what reaches the speakers, and the screen that shows it, stays within the controls' ranges:
// volumes 0 to 100 %, tempo 40 to 240, LO CUT 0 to 1 (not a number counts as 0).
struct AudibleConfig {
    static constexpr std::int64_t kMinPercent = 0;
    static constexpr std::int64_t kMaxPercent = 100;
    static constexpr std::int64_t kMinBpm = 40;
    static constexpr std::int64_t kMaxBpm = 240;
    static constexpr double kMinLowCut = 0.0;
    static constexpr double kMaxLowCut = 1.0;

    AppConfig config;
    // One "field stored -> played" entry per value brought into range; empty when none was.
    QStringList clamped;

    static AudibleConfig of(const AppConfig& stored);
};

}  // namespace velmora
