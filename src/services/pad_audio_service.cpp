#include "services/pad_audio_service.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/audio_engine.h"
#include "audio/command_frame_scope.h"
#include "platform/debug_log.h"
#include "services/audio_controller.h"
#include "services/channel_routing.h"
#include "services/notes_loader.h"

namespace velmora {
namespace {

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// A folder or file name from the catalogue must name an entry inside its parent: the catalogue
// is downloaded data and must not steer the lookup elsewhere on the disk.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QFuture<void> finished() {
    return QtFuture::makeReadyFuture();
}

int releaseDelayMs(double fadeSeconds) {
    const double fadeMs = std::ceil(std::clamp(fadeSeconds, 0.0, 3600.0) * 1000.0);
    return static_cast<int>(fadeMs) + PadAudioService::kReleaseMarginMs;
}

}  // namespace

PadAudioService::PadAudioService(NotesLoader& notesLoader, AudioController& audio, QObject* parent)
    : QObject(parent),
      m_notesLoader(notesLoader),
      m_audio(audio),
      m_engine(audio.engine()),
      m_player(m_engine) {}

PadAudioService::~PadAudioService() {
    // Releases still waiting for their timer would otherwise hold their sounds until the
    // engine shuts down.
    const std::set<SoundHandle> pending = std::exchange(m_pendingReleases, {});
    for (const SoundHandle sound : pending) releaseNow(sound);
    if (m_prepared) releaseNow(m_prepared->sound);
}

std::optional<QString> PadAudioService::findFile(const QString& notesPath, const QString& padFolder,
                                                 const Note& note) const {
    if (!isPlainName(padFolder)) return std::nullopt;
    for (const std::string& file : note.files) {
        const QString name = QString::fromStdString(file);
        if (!isPlainName(name)) continue;
        const QString path = notesPath + QLatin1Char('/') + padFolder + QLatin1Char('/') + name;
        if (QFileInfo(path).isFile()) return path;
    }
    return std::nullopt;
}

bool PadAudioService::sounds(const Note& note, const QString& padFolder) const {
    const std::optional<QString>& notesPath = m_notesLoader.notesPath();
    if (!notesPath || !m_currentNoteId || *m_currentNoteId != note.id || !m_currentPath)
        return false;
    const std::optional<VoiceHandle> voice = m_player.voice();
    return voice && m_engine.isValidVoiceHandle(*voice) &&
           findFile(*notesPath, padFolder, note) == m_currentPath;
}

void PadAudioService::prepare(const Note& note, const QString& padFolder) {
    const std::optional<QString>& notesPath = m_notesLoader.notesPath();
    if (!m_engine.isInitialized() || !notesPath) return;
    const std::optional<QString> path = findFile(*notesPath, padFolder, note);
    if (!path || path == m_currentPath || (m_prepared && m_prepared->path == *path)) return;
    if (m_preparing && m_preparing->path == *path) return;
    discardPrepared();
    const quint64 serial = ++m_prepareSerial;
    m_preparing = Preparing{serial, *path};
    m_audio.loadFile(*path).then(this, [this, serial, path = *path](const SoundLoadResult& loaded) {
        onPrepared(serial, path, loaded);
    });
}

void PadAudioService::onPrepared(quint64 serial, const QString& path,
                                 const SoundLoadResult& loaded) {
    if (const auto handover = m_handovers.find(serial); handover != m_handovers.end()) {
        const Handover waiting = std::move(handover->second);
        m_handovers.erase(handover);
        finishLoad(waiting.request, waiting.noteId, path, loaded, waiting.start);
        waiting.done->finish();
        return;
    }
    if (!loaded.ok()) return;  // playNote tries again and logs why
    if (serial != m_prepareSerial) {
        releaseNow(loaded.sound);
        return;
    }
    m_preparing.reset();
    m_prepared = Prepared{path, loaded.sound};
}

void PadAudioService::discardPrepared() {
    ++m_prepareSerial;
    if (m_prepared) releaseNow(m_prepared->sound);
    m_prepared.reset();
    m_preparing.reset();
}

QFuture<void> PadAudioService::playNote(const Note& note, const QString& padFolder,
                                        std::uint64_t atFrame) {
    const std::string noteId = note.id;
    const std::optional<QString>& notesPath = m_notesLoader.notesPath();
    if (!m_engine.isInitialized() || !notesPath || notesPath->isEmpty()) {
        m_currentNoteId = noteId;
        return finished();
    }

    const std::optional<QString> path = findFile(*notesPath, padFolder, note);
    if (!path) {
        logDebug(QStringLiteral("[PadAudio] No audio file found for note %1 in folder %2")
                     .arg(QString::fromStdString(noteId), padFolder));
        m_currentNoteId = noteId;
        return finished();
    }

    const quint64 request = ++m_requestSerial;
    const bool change = changesKey();
    m_changePending = false;
    const double fadeIn = change && !m_fades.swellOnChange ? 0.0 : m_fades.fadeInSeconds;
    const double fadeOut = changeFadeSeconds();
    const Start start{atFrame, m_followsLoop ? voiceToFollow() : 0, fadeIn};
    {
        const CommandFrameScope stamp(m_engine, atFrame);
        fadeOutCurrent(QStringLiteral("[PadAudio] Error fading out: "), fadeOut);
    }
    if (m_currentSource && m_currentPath != *path)
        scheduleRelease(*m_currentSource, fadeOut, atFrame);

    if (m_currentSource && m_currentPath == *path) {
        startVoice(request, noteId, *path, *m_currentSource, false, start);
        return finished();
    }
    if (m_prepared && m_prepared->path == *path) {
        const SoundHandle sound = m_prepared->sound;
        m_prepared.reset();
        ++m_prepareSerial;
        startVoice(request, noteId, *path, sound, true, start);
        return finished();
    }
    if (m_preparing && m_preparing->path == *path) {
        // Still decoding ahead: that decode serves this start when it finishes.
        const quint64 serial = m_preparing->serial;
        m_preparing.reset();
        ++m_prepareSerial;
        auto done = std::make_shared<QPromise<void>>();
        done->start();
        m_handovers[serial] = Handover{request, noteId, start, done};
        return done->future();
    }
    discardPrepared();
    return m_audio.loadFile(*path).then(
        this, [this, request, noteId, start, path = *path](const SoundLoadResult& loaded) {
            finishLoad(request, noteId, path, loaded, start);
        });
}

void PadAudioService::finishLoad(quint64 request, const std::string& noteId, const QString& path,
                                 const SoundLoadResult& loaded, const Start& start) {
    if (!loaded.ok()) {
        logDebug(QStringLiteral("[PadAudio] Error playing note %1: %2")
                     .arg(QString::fromStdString(noteId), loaded.error));
        if (request == m_requestSerial) m_currentNoteId = noteId;
        return;
    }
    startVoice(request, noteId, path, loaded.sound, true, start);
}

void PadAudioService::startVoice(quint64 request, const std::string& noteId, const QString& path,
                                 SoundHandle sound, bool loadedHere, const Start& start) {
    if (request != m_requestSerial) {
        // A later request or a stop came in while this one was loading: its voice is not wanted.
        if (loadedHere) releaseNow(sound);
        return;
    }
    m_pendingReleases.erase(sound);
    try {
        // One command: the voice's first frame is already at the pad's level, on its channel
        // and filtered.
        const CommandFrameScope stamp(m_engine, start.atFrame);
        const VoiceHandle voice = m_player.start(sound, start.follow, start.fadeInSeconds);
        if (start.atFrame > m_engine.framesRendered()) m_startAhead = VoiceAt{voice, start.atFrame};
        m_currentSource = sound;
        m_currentPath = path;
        m_currentNoteId = noteId;
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[PadAudio] Error playing note %1: %2")
                     .arg(QString::fromStdString(noteId), errorText(error)));
        m_currentNoteId = noteId;
        if (loadedHere && m_currentSource != sound) releaseNow(sound);
    }
}

// A fade given now also takes the voices whose fade still waits for a bar line: they would
// otherwise play on under what the musician has just asked for.
void PadAudioService::fadeOutCurrent(const QString& errorPrefix, double seconds) {
    const std::uint64_t frame = m_engine.commandFrame();
    const std::uint64_t rendered = m_engine.framesRendered();
    std::erase_if(m_fadesAhead, [rendered](const VoiceAt& fade) { return fade.frame <= rendered; });
    if (frame <= rendered) {
        for (const VoiceAt& fade : m_fadesAhead) fadeNow(fade.voice, errorPrefix, seconds);
        m_fadesAhead.clear();
    } else if (const std::optional<VoiceHandle> voice = m_player.voice();
               voice && !startsAhead(*voice)) {
        m_fadesAhead.push_back(VoiceAt{*voice, frame});
    }
    try {
        m_player.fadeOut(seconds);
    } catch (const std::exception& error) {
        logDebug(errorPrefix + errorText(error));
    }
}

void PadAudioService::fadeNow(VoiceHandle voice, const QString& errorPrefix, double seconds) {
    if (!m_engine.isValidVoiceHandle(voice)) return;
    try {
        m_engine.fadeOutAndStop(voice, seconds);
    } catch (const std::exception& error) {
        logDebug(errorPrefix + errorText(error));
    }
}

// Whether `voice` is the pad's voice and its start still waits for a later frame.
bool PadAudioService::startsAhead(VoiceHandle voice) const {
    return m_startAhead && m_startAhead->voice == voice &&
           m_startAhead->frame > m_engine.framesRendered();
}

// A fade that waits for its frame (a recall on a bar line) delays the release as long.
void PadAudioService::scheduleRelease(SoundHandle sound, double fadeSeconds,
                                      std::uint64_t fadeFrame) {
    m_pendingReleases.insert(sound);
    // Today's crossfade keeps its own figure; a longer fade holds the sound until it has ended.
    int delayMs = std::max(kReleaseDelayMs, releaseDelayMs(fadeSeconds));
    const std::uint64_t rendered = m_engine.framesRendered();
    if (fadeFrame > rendered && m_engine.sampleRate() > 0)
        delayMs += static_cast<int>((fadeFrame - rendered) * 1000 / m_engine.sampleRate()) + 1;
    QTimer::singleShot(delayMs, this, [this, sound] {
        if (m_pendingReleases.erase(sound) == 0) return;  // taken back into use meanwhile
        if (m_currentSource == sound) {
            // A failed start left the fields naming this sound: nothing may use it from now on.
            m_currentSource.reset();
            m_currentPath.reset();
        }
        releaseNow(sound);
    });
}

void PadAudioService::releaseNow(SoundHandle sound) {
    if (!m_engine.isInitialized()) return;
    try {
        m_engine.disposeSource(sound);
    } catch (const std::exception&) {
        // Already gone (released twice by overlapping requests, or by an engine restart).
    }
}

// The sounding voice, or one this service faded out within the last fade's length: a recall
// stops the old key before it asks for the new one, which still takes up the old one's place.
VoiceHandle PadAudioService::voiceToFollow() const {
    if (const std::optional<VoiceHandle> voice = m_player.voice(); voice && !startsAhead(*voice))
        return *voice;
    if (!m_stopped) return 0;
    const std::uint64_t rendered = m_engine.framesRendered();
    const auto fade = static_cast<std::uint64_t>(m_stopped->fadeSeconds * m_engine.sampleRate());
    return rendered <= m_stopped->frame + fade ? m_stopped->voice : 0;
}

bool PadAudioService::changesKey() const {
    if (m_changePending) return true;
    const std::optional<VoiceHandle> voice = m_player.voice();
    return voice && m_engine.isValidVoiceHandle(*voice);
}

double PadAudioService::changeFadeSeconds() const {
    return m_fades.swellOnChange ? m_fades.fadeOutSeconds : kFadeSeconds;
}

void PadAudioService::stopCurrent() {
    m_changePending = false;
    stop(m_fades.fadeOutSeconds);
}

void PadAudioService::stopForChange() {
    const bool sounding = changesKey();
    stop(changeFadeSeconds());
    // With nothing sounding the next key rises from silence.
    m_changePending = sounding;
}

void PadAudioService::stop(double fadeSeconds) {
    m_currentNoteId.reset();
    ++m_requestSerial;
    if (!m_engine.isInitialized()) return;
    // A voice that never started has no place in its loop: the one it was to follow keeps
    // being the one a later key takes up.
    if (const std::optional<VoiceHandle> voice = m_player.voice(); voice && !startsAhead(*voice))
        m_stopped = Stopped{*voice, std::max(m_engine.framesRendered(), m_engine.commandFrame()),
                            fadeSeconds};
    fadeOutCurrent(QStringLiteral("[PadAudio] Error stopping: "), fadeSeconds);
    if (m_currentSource) {
        scheduleRelease(*m_currentSource, fadeSeconds, m_engine.commandFrame());
        m_currentSource.reset();
        m_currentPath.reset();
    }
}

void PadAudioService::setVolume(double volume) {
    try {
        m_player.setVolume(volume);
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[PadAudio] Error setting volume: ") + errorText(error));
    }
}

void PadAudioService::setOutputCount(int outputCount) {
    m_outputCount = outputCount;
    setChannel(m_channel);
}

void PadAudioService::setChannel(OutputChannel channel) {
    m_channel = channel;
    m_heardChannel = placeOnDevice(channel, m_outputCount, "Pad");
    const OutputRoute route = outputRoute(m_heardChannel);
    try {
        m_player.setRouting(PadRouting{route.left, route.right, route.pair});
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[PadAudio] Error setting pan: ") + errorText(error));
    }
}

void PadAudioService::dispose() {
    discardPrepared();
    m_currentNoteId.reset();
    ++m_requestSerial;
    if (!m_engine.isInitialized()) return;
    try {
        m_player.stop();
    } catch (const std::exception&) {
        // Stopping a voice the engine no longer knows needs no report.
    }
    if (m_currentSource) {
        m_pendingReleases.erase(*m_currentSource);
        releaseNow(*m_currentSource);
        m_currentSource.reset();
        m_currentPath.reset();
    }
}

void PadAudioService::setFilters(bool soft, double lowCut) {
    try {
        // Every band and the low-pass reach the sounding voice together.
        m_player.setTone(PadTone{lowCut, soft});
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[PadAudio] Error setting filters: ") + errorText(error));
    }
}

}  // namespace velmora
