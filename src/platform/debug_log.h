#pragma once

#include <QString>
#include <functional>

namespace velmora {

// The program's debug log: one line per event on stderr. Lines are written with
// `logDebug(...)` (or qDebug) from the UI thread; never from the audio callback.
class DebugLog {
  public:
    using Observer = std::function<void(const QString& line)>;

    // Installs the Qt message handler that writes each message as one line to stderr.
    static void install();
    // Lets tests see every line; pass nullptr to stop observing.
    static void setObserver(Observer observer);
};

// Writes one line, e.g. "[PadAudio] Error setting pan: <error>".
void logDebug(const QString& line);

}  // namespace velmora
