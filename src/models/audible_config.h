#pragma once

#include <QString>
#include <QStringList>

#include "models/app_config.h"

namespace velmora {

// A stored configuration as the controls can produce it. A song keeps what its file says, but
// what reaches the speakers, and the screen that shows it, stays within the controls' ranges:
// the ranges of the parameter table (volumes, tempo, LO CUT; a LO CUT not a number counts as 0).
struct AudibleConfig {
    AppConfig config;
    // One "field stored -> played" entry per value brought into range; empty when none was.
    QStringList clamped;

    static AudibleConfig of(const AppConfig& stored);
};

}  // namespace velmora
