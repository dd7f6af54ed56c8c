#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <array>
#include <optional>
#include <set>
#include <string>

#include "audio/audio_handles.h"
#include "models/note.h"
#include "models/output_channel.h"

namespace velmora {

class AudioController;
class AudioEngine;
class NotesLoader;

// Plays the pad: one looping recording of a key in one timbre, crossfading to the next key
// (the old voice fades out over 350 ms under the new one, which starts at full pad volume), with
// the pad's volume, output channel and tone shaping (LO CUT equaliser, SOFT low-pass). UI
// thread only. The engine and the catalogue belong to the controller and outlive the service.
//
// Engine failures are written to the debug log ("[PadAudio] ...") and go no further. With the
// engine not initialized, every operation only stores its value.
class PadAudioService : public QObject {
    Q_OBJECT

  public:
    static constexpr double kFadeSeconds = 0.35;
    // The superseded sound is released 50 ms after its fade has ended.
    static constexpr int kReleaseDelayMs = 400;
    static constexpr double kSoftCutoffHz = 2500.0;
    static constexpr double kOpenCutoffHz = 16000.0;

    PadAudioService(NotesLoader& notesLoader, AudioController& audio, QObject* parent = nullptr);
    ~PadAudioService() override;

    // Starts `note` in the pad folder `padFolder`, crossfading from the sounding voice. The
    // future finishes once the new voice sounds or the request has failed (failures are logged;
    // none reaches the caller). Requests may overlap: only the last one's voice stays.
    QFuture<void> playNote(const Note& note, const QString& padFolder);
    // Fades the pad out (350 ms) and releases its sound 400 ms later. All done on return; a
    // request still loading is dropped.
    void stopCurrent();
    // 0 to 1 (clamped); applied to the sounding voice.
    void setVolume(double volume);
    void setChannel(OutputChannel channel);
    // Soft mode and LO CUT (0 to 1, clamped), applied in full to the sounding voice.
    void setFilters(bool soft, double lowCut);
    // Stops the voice at once and releases its sound. All done on return.
    void dispose();

    // The key most recently asked for, whether or not it sounds.
    const std::optional<std::string>& currentNoteId() const { return m_currentNoteId; }
    double volume() const { return m_volume; }
    OutputChannel channel() const { return m_channel; }
    double lowCut() const { return m_lowCut; }
    bool softMode() const { return m_softMode; }
    std::optional<SoundHandle> currentSource() const { return m_currentSource; }
    std::optional<VoiceHandle> currentHandle() const { return m_currentHandle; }
    std::optional<QString> currentPath() const { return m_currentPath; }

    // Tone shaping. ensureFiltersActive gives the sound its equaliser and then its low-pass,
    // once each; applyFilters stores the settings on the current sound and sends them to its
    // voice in one command; applyEq and applySoft store them on a sound only.
    void ensureFiltersActive(SoundHandle sound);
    void applyFilters();
    void applyEq(SoundHandle sound);
    void applySoft(SoundHandle sound);
    // Gains of bands 1 to 8 for a LO CUT position: flat up to 0.01, then band 1 falls to 0 by
    // 0.5 and band 2 by 1.0.
    static std::array<double, 8> equalizerGains(double lowCut);

  private:
    std::optional<QString> findFile(const QString& notesPath, const QString& padFolder,
                                    const Note& note) const;
    void fadeOutCurrent(const QString& errorPrefix);
    void startVoice(quint64 request, const std::string& noteId, const QString& path,
                    SoundHandle sound, bool loadedHere);
    void scheduleRelease(SoundHandle sound);
    void releaseNow(SoundHandle sound);

    NotesLoader& m_notesLoader;
    AudioController& m_audio;
    AudioEngine& m_engine;
    std::optional<SoundHandle> m_currentSource;
    std::optional<VoiceHandle> m_currentHandle;
    std::optional<QString> m_currentPath;
    std::optional<std::string> m_currentNoteId;
    double m_volume = 1.0;
    OutputChannel m_channel = OutputChannel::both;
    double m_lowCut = 0.0;
    bool m_softMode = false;

    // Every request that gets as far as fading the old voice, and every stop, takes the next
    // number; a load that finishes under an older number has been overtaken.
    quint64 m_requestSerial = 0;
    // Sounds waiting for their delayed release; reusing one takes it off the list.
    std::set<SoundHandle> m_pendingReleases;
};

}  // namespace velmora
