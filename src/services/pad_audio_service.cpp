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

constexpr double kLowCutFlatUpTo = 0.01;
constexpr int kLowCutBands = 2;  // only bands 1 and 2 respond to LO CUT
constexpr double kLowPassType = 0.0;
constexpr double kLowPassResonance = 1.0;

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
    : QObject(parent), m_notesLoader(notesLoader), m_audio(audio), m_engine(audio.engine()) {}

PadAudioService::~PadAudioService() {
    // Releases still waiting for their timer would otherwise hold their sounds until the
    // engine shuts down.
    const std::set<SoundHandle> pending = std::exchange(m_pendingReleases, {});
    for (const SoundHandle sound : pending) releaseNow(sound);
}

std::array<double, 8> PadAudioService::equalizerGains(double lowCut) {
    std::array<double, 8> gains;
    gains.fill(1.0);
    if (lowCut <= kLowCutFlatUpTo) return gains;
    for (int band = 1; band <= kLowCutBands; ++band)
        gains[static_cast<std::size_t>(band - 1)] =
            std::max(0.0, std::min(1.0, band - 2.0 * lowCut));
    return gains;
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
        ensureFiltersActive(sound);
        const VoiceHandle handle =
            m_engine.play(sound, m_volume, channelStartPan(m_channel), true, true);
        m_currentSource = sound;
        m_currentHandle = handle;
        m_currentPath = path;
        m_currentNoteId = noteId;
        applyChannelRouting(m_engine, handle, m_channel, m_volume);
        applyFilters();
        m_engine.setPause(handle, false);
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[PadAudio] Error playing note %1: %2")
                     .arg(QString::fromStdString(noteId), errorText(error)));
        m_currentNoteId = noteId;
        if (loadedHere && m_currentSource != sound) releaseNow(sound);
    }
}

void PadAudioService::fadeOutCurrent(const QString& errorPrefix) {
    if (!m_currentHandle || !m_engine.isValidVoiceHandle(*m_currentHandle)) return;
    try {
        m_engine.fadeVolume(*m_currentHandle, 0.0, kFadeSeconds);
        m_engine.scheduleStop(*m_currentHandle, kFadeSeconds);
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
            m_currentHandle.reset();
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
    m_currentHandle.reset();
    if (m_currentSource) {
        scheduleRelease(*m_currentSource);
        m_currentSource.reset();
        m_currentPath.reset();
    }
}

void PadAudioService::setVolume(double volume) {
    m_volume = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 0.0;
    if (!m_engine.isInitialized() || !m_currentHandle ||
        !m_engine.isValidVoiceHandle(*m_currentHandle))
        return;
    try {
        m_engine.setVolume(*m_currentHandle, m_volume);
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[PadAudio] Error setting volume: ") + errorText(error));
    }
}

void PadAudioService::setChannel(OutputChannel channel) {
    m_channel = channel;
    if (!m_engine.isInitialized() || !m_currentHandle ||
        !m_engine.isValidVoiceHandle(*m_currentHandle))
        return;
    try {
        // One ramped command: the pad glides to its new sides without a gap.
        applyChannelRouting(m_engine, *m_currentHandle, m_channel, m_volume);
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[PadAudio] Error setting pan: ") + errorText(error));
    }
}

void PadAudioService::dispose() {
    m_currentNoteId.reset();
    ++m_requestSerial;
    if (!m_engine.isInitialized()) return;
    if (m_currentHandle) {
        try {
            m_engine.stop(*m_currentHandle);
        } catch (const std::exception&) {
            // Stopping a voice the engine no longer knows needs no report.
        }
        m_currentHandle.reset();
    }
    if (m_currentSource) {
        m_pendingReleases.erase(*m_currentSource);
        releaseNow(*m_currentSource);
        m_currentSource.reset();
        m_currentPath.reset();
    }
}

void PadAudioService::setFilters(bool soft, double lowCut) {
    m_lowCut = std::isfinite(lowCut) ? std::clamp(lowCut, 0.0, 1.0) : 0.0;
    m_softMode = soft;
    applyFilters();
}

void PadAudioService::applyFilters() {
    if (!m_currentSource || !m_engine.isInitialized()) return;
    applyEq(*m_currentSource);
    applySoft(*m_currentSource);
    if (!m_currentHandle) return;
    try {
        // Every band and the low-pass reach the sounding voice together.
        m_engine.applySoundFilters(*m_currentSource, *m_currentHandle);
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[PadAudio] Error setting filters: ") + errorText(error));
    }
}

void PadAudioService::applyEq(SoundHandle sound) {
    try {
        const std::array<double, 8> gains = equalizerGains(m_lowCut);
        for (int band = 1; band <= 8; ++band)
            m_engine.setFilterParameter(sound, FilterType::equalizer, band,
                                        gains[static_cast<std::size_t>(band - 1)]);
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[PadAudio] Error setting EQ filters: ") + errorText(error));
    }
}

void PadAudioService::applySoft(SoundHandle sound) {
    try {
        const double frequency = m_softMode ? kSoftCutoffHz : kOpenCutoffHz;
        m_engine.setFilterParameter(sound, FilterType::biquadResonant,
                                    filter_attribute::kBiquadType, kLowPassType);
        m_engine.setFilterParameter(sound, FilterType::biquadResonant,
                                    filter_attribute::kBiquadFrequency, frequency);
        m_engine.setFilterParameter(sound, FilterType::biquadResonant,
                                    filter_attribute::kBiquadResonance, kLowPassResonance);
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[PadAudio] Error setting soft mode: ") + errorText(error));
    }
}

void PadAudioService::ensureFiltersActive(SoundHandle sound) {
    try {
        if (m_engine.filterSlot(sound, FilterType::equalizer) < 0)
            m_engine.attachFilter(sound, FilterType::equalizer);
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[PadAudio] Error activating equalizerFilter: ") +
                 errorText(error));
    }
    try {
        if (m_engine.filterSlot(sound, FilterType::biquadResonant) < 0)
            m_engine.attachFilter(sound, FilterType::biquadResonant);
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[PadAudio] Error activating biquadFilter: ") + errorText(error));
    }
}

}  // namespace velmora
