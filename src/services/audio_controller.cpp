/*
 * Loads sounds and reports stream events for the UI thread. A load decodes on a pool thread and
 * returns to this object's thread, where the engine adopts the result; the worker itself never
 * touches the engine. Separately, a timer asks the engine to check its stream and drains the
 * events: each known kind is logged, but only a stop and a resume are also signalled.
 */
#include "services/audio_controller.h"

#include <QDebug>
#include <QFile>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <memory>

#include "audio/audio_engine.h"
#include "audio/engine_event.h"
#include "audio/sound_decoder.h"

namespace velmora {
namespace {

// What the worker hands back: the audio, or a text saying why there is none. An empty error means
// success.
struct DecodeOutcome {
    std::shared_ptr<const DecodedAudio> audio;
    QString error;
};

}  // namespace

AudioController::AudioController(AudioEngine& engine, QObject* parent)
    : QObject(parent), m_engine(engine) {
    m_watchdog.setInterval(kWatchdogIntervalMs);
    connect(&m_watchdog, &QTimer::timeout, this, &AudioController::checkStream);
    m_watchdog.start();
}

AudioController::~AudioController() = default;

QFuture<SoundLoadResult> AudioController::loadFile(const QString& path) {
    // Answered at once with handle 0; no decode is started or counted.
    if (!m_engine.isInitialized())
        return QtFuture::makeReadyFuture(
            SoundLoadResult{0, QStringLiteral("engine not initialized")});
    // Read here and carried along, so the worker need not ask the engine and the continuation can
    // tell whether the rate has changed.
    const std::uint32_t rate = m_engine.sampleRate();
    ++m_decodesStarted;
    auto promise = std::make_shared<QPromise<DecodeOutcome>>();
    QFuture<DecodeOutcome> decoded = promise->future();
    promise->start();
    // Attached before the decode can finish: a continuation attached to a finished future would
    // run at once, inside this call, instead of later on the UI thread's event loop, and the
    // caller's next steps (a deinit, say) would come after the result instead of before it.
    QFuture<SoundLoadResult> result =
        decoded.then(this, [this, rate](const DecodeOutcome& outcome) {
            if (!outcome.error.isEmpty()) return SoundLoadResult{0, outcome.error};
            // Being initialized is not enough, since the engine may have restarted meanwhile:
            // samples decoded for 48000 Hz would play slower and lower at 44100. A restart at the
            // same rate passes.
            if (!m_engine.isInitialized() || m_engine.sampleRate() != rate)
                return SoundLoadResult{0, QStringLiteral("engine shut down while loading")};
            // A refusal by the engine becomes an error result, so the caller has one place to look
            // for failures.
            try {
                return SoundLoadResult{m_engine.adoptDecoded(outcome.audio), {}};
            } catch (const std::exception& error) {
                return SoundLoadResult{0, QString::fromStdString(error.what())};
            }
        });
    const std::string nativePath = QFile::encodeName(path).toStdString();
    // Captures values only, never this object, so the decode does not depend on the controller's
    // life. The promise is shared because QPromise can only be moved, while the task and this
    // method both need it.
    QThreadPool::globalInstance()->start([promise, nativePath, rate] {
        DecodeOutcome outcome;
        try {
            // An exception must not leave the pool task: it would end the program, and the waiting
            // future would get no result.
            outcome.audio = std::make_shared<const DecodedAudio>(decodeAudioFile(nativePath, rate));
        } catch (const std::exception& error) {
            outcome.error = QString::fromStdString(error.what());
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    return result;
}

void AudioController::checkStream() {
    // Checked before draining, so events this look produces are reported in the same pass rather
    // than at the next tick.
    m_engine.checkStream();
    EngineEvent event;
    while (m_engine.takeEvent(event)) report(event);
}

void AudioController::report(const EngineEvent& event) {
    const QString detail = QString::fromStdString(event.detail);
    switch (event.kind) {
        case EngineEvent::Kind::streamStopped:
            qDebug().noquote() << QStringLiteral("[Audio] Output stream stopped: ") + detail;
            emit streamStopped(detail);
            break;
        case EngineEvent::Kind::streamResumed:
            qDebug().noquote()
                << QStringLiteral("[Audio] Output stream resumed on device %1").arg(event.deviceId);
            emit streamResumed(event.deviceId);
            break;
        case EngineEvent::Kind::underruns:
            qDebug().noquote() << QStringLiteral(
                                      "[Audio] Output underrun: %1 since the stream opened")
                                      .arg(event.count);
            break;
        case EngineEvent::Kind::bufferGrown:
            qDebug().noquote() << QStringLiteral(
                                      "[Audio] Output buffering grown to %1 ms after an underrun")
                                      .arg(event.count);
            break;
        case EngineEvent::Kind::realtimeRefused:
            qDebug().noquote()
                << QStringLiteral("[Audio] The audio thread runs without real-time scheduling: ") +
                       detail;
            break;
    }
}

}  // namespace velmora
