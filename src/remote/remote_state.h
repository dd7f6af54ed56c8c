#pragma once

#include <QJsonObject>

namespace velmora {

class StageSession;

// What the remote shows, read from the stage session as the screen shows it: the songs with
// their names, tempo, metre and key, the active and the armed song, the click's tempo, metre,
// whether it runs and the beat heard last, the pad key sounding and the keys there are.
// UI thread.
class RemoteState {
  public:
    static QJsonObject of(const StageSession& session);
};

}  // namespace velmora
