#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>

#include "audio/audio_handles.h"

namespace velmora {

class AudioEngine;
struct EngineEvent;

// Outcome of AudioController::loadFile: a sound, or the reason there is none.
struct SoundLoadResult {
    SoundHandle sound = 0;
    QString error;
    bool ok() const { return sound != 0; }
};

// The UI thread's side of the audio engine: decodes sound files on workers, watches the stream
// every 200 ms and turns what the engine noticed into debug lines ("[Audio] ...") and signals.
// UI thread only. The engine belongs to the program's main and outlives this object.
class AudioController : public QObject {
    Q_OBJECT

  public:
    static constexpr int kWatchdogIntervalMs = 200;

    explicit AudioController(AudioEngine& engine, QObject* parent = nullptr);
    ~AudioController() override;

    AudioEngine& engine() { return m_engine; }

    // Decodes the whole file on a worker thread at the stream's rate; the future finishes on
    // the UI thread with the sound or the error text. An engine shut down or moved to another
    // rate meanwhile reports an error.
    QFuture<SoundLoadResult> loadFile(const QString& path);
    // Decodes loadFile has started so far: a sound asked for twice should be decoded once.
    int decodesStarted() const { return m_decodesStarted; }

    // One look at the stream (AudioEngine::checkStream), then every event it produced is logged
    // and signalled. The watchdog runs it; public so tests need not wait.
    void checkStream();

  signals:
    void streamStopped(const QString& reason);
    void streamResumed(int deviceId);

  private:
    void report(const EngineEvent& event);

    AudioEngine& m_engine;
    QTimer m_watchdog;
    int m_decodesStarted = 0;
};

}  // namespace velmora
