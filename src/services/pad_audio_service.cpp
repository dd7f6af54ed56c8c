#include "services/pad_audio_service.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/audio_engine.h"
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

QFuture<void> PadAudioService::playNote(const Note& note, const QString& padFolder) {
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
    fadeOutCurrent(QStringLiteral("[PadAudio] Error fading out: "));
    if (m_currentSource && m_currentPath != *path) scheduleRelease(*m_currentSource);

    if (m_currentSource && m_currentPath == *path) {
        startVoice(request, noteId, *path, *m_currentSource, false);
        return finished();
    }
    return m_audio.loadFile(*path).then(
        this, [this, request, noteId, path = *path](const SoundLoadResult& loaded) {
            if (!loaded.ok()) {
                logDebug(QStringLiteral("[PadAudio] Error playing note %1: %2")
                             .arg(QString::fromStdString(noteId), loaded.error));
                if (request == m_requestSerial) m_currentNoteId = noteId;
                return;
            }
            startVoice(request, noteId, path, loaded.sound, true);
        });
}

void PadAudioService::startVoice(quint64 request, const std::string& noteId, const QString& path,
                                 SoundHandle sound, bool loadedHere) {
    if (request != m_requestSerial) {
        // A later request or a stop came in while this one was loading: its voice is not wanted.
        if (loadedHere) releaseNow(sound);
        return;
    }
    m_pendingReleases.erase(sound);
    try {
        // One command: the voice's first frame is already at the pad's level, on its channel
        // and filtered.
        m_player.start(sound);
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

void PadAudioService::fadeOutCurrent(const QString& errorPrefix) {
    try {
        m_player.fadeOut();
    } catch (const std::exception& error) {
        logDebug(errorPrefix + errorText(error));
    }
}

void PadAudioService::scheduleRelease(SoundHandle sound) {
    m_pendingReleases.insert(sound);
    QTimer::singleShot(kReleaseDelayMs, this, [this, sound] {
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

void PadAudioService::stopCurrent() {
    m_currentNoteId.reset();
    ++m_requestSerial;
    if (!m_engine.isInitialized()) return;
    fadeOutCurrent(QStringLiteral("[PadAudio] Error stopping: "));
    if (m_currentSource) {
        scheduleRelease(*m_currentSource);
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
