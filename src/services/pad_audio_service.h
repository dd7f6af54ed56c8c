#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/audio_handles.h"
#include "audio/pad_player.h"
#include "models/note.h"
#include "models/output_channel.h"

namespace velmora {

class AudioController;
class AudioEngine;
class NotesLoader;
struct SoundLoadResult;

// Plays the pad: one looping recording of a key in one timbre, crossfading to the next key
// (the old voice fades out over 350 ms under the new one, which starts at full pad volume), with
// the pad's volume, output channel and tone shaping (LO CUT equaliser, SOFT low-pass). It finds
// and loads the key's file and keeps its sound while it is needed; the audio core's PadPlayer
// plays it. UI thread only. The engine and the catalogue belong to the controller and outlive
// the service.
//
// Engine failures are written to the debug log ("[PadAudio] ...") and go no further. With the
// engine not initialized, every operation only stores its value.
class PadAudioService : public QObject {
    Q_OBJECT

  public:
    static constexpr double kFadeSeconds = PadPlayer::kFadeSeconds;
    // The superseded sound is released 50 ms after its fade has ended (a crossfade's: 400 ms).
    static constexpr int kReleaseMarginMs = 50;
    static constexpr int kReleaseDelayMs = 400;
    static constexpr double kSoftCutoffHz = PadTone::kSoftCutoffHz;
    static constexpr double kOpenCutoffHz = PadTone::kOpenCutoffHz;

    // How the pad comes and goes, in seconds. A key change crossfades over kFadeSeconds with the
    // new key at full level from its first frame, unless `swellOnChange`: then the old key falls
    // over `fadeOutSeconds` while the new one rises over `fadeInSeconds`. Without a song's values
    // a pad started from silence is at full level from its first frame.
    struct Fades {
        double fadeInSeconds = 0.0;
        double fadeOutSeconds = kFadeSeconds;
        bool swellOnChange = false;

        bool operator==(const Fades&) const = default;
    };

    PadAudioService(NotesLoader& notesLoader, AudioController& audio, QObject* parent = nullptr);
    ~PadAudioService() override;

    // Taken by the next start or stop; the voices already fading carry on as they were.
    void setFades(const Fades& fades) { m_fades = fades; }
    const Fades& fades() const { return m_fades; }

    // Starts `note` in the pad folder `padFolder`, crossfading from the sounding voice (a key
    // change), or rising over the fade-in when nothing sounds. The
    // future finishes once the new voice sounds or the request has failed (failures are logged;
    // none reaches the caller). Requests may overlap: only the last one's voice stays.
    // With `atFrame`, the old voice's fade and the new voice's start both land on that stream
    // frame (at once when the sound is ready only later).
    QFuture<void> playNote(const Note& note, const QString& padFolder, std::uint64_t atFrame = 0);
    // Whether `note` of `padFolder` is the sounding pad.
    bool sounds(const Note& note, const QString& padFolder) const;
    // Decodes `note` of `padFolder` ahead, so a later playNote of it starts without waiting.
    // Only the latest prepared sound is kept.
    void prepare(const Note& note, const QString& padFolder);
    void discardPrepared();
    // On: a new key starts at the place in its loop the old one had reached (as a fraction).
    void setFollowsLoop(bool follows) { m_followsLoop = follows; }
    bool followsLoop() const { return m_followsLoop; }
    // Fades the pad out (over the fade-out) and releases its sound 50 ms after the fade. All done
    // on return; a request still loading is dropped. Sent while the engine stamps commands with a
    // frame, the fade waits for that frame and the release with it.
    void stopCurrent();
    // As stopCurrent, for a pad the next playNote replaces (a song recalled with its own key):
    // the pair is a key change, faded as one.
    void stopForChange();
    // 0 to 1 (clamped); applied to the sounding voice.
    void setVolume(double volume);
    void setChannel(OutputChannel channel);
    // Outputs of the device now playing (2 by default); a channel it lacks plays on the first
    // pair until a device that has it comes back.
    void setOutputCount(int outputCount);
    // Soft mode and LO CUT (0 to 1, clamped), applied in full to the sounding voice.
    void setFilters(bool soft, double lowCut);
    // Stops the voice at once and releases its sound. All done on return.
    void dispose();

    // The key most recently asked for, whether or not it sounds.
    const std::optional<std::string>& currentNoteId() const { return m_currentNoteId; }
    double volume() const { return m_player.volume(); }
    OutputChannel channel() const { return m_channel; }
    // Where the pad is heard on the current device.
    OutputChannel heardChannel() const { return m_heardChannel; }
    double lowCut() const { return m_player.tone().lowCut; }
    bool softMode() const { return m_player.tone().soft; }
    std::optional<SoundHandle> currentSource() const { return m_currentSource; }
    std::optional<VoiceHandle> currentHandle() const { return m_player.voice(); }
    std::optional<QString> currentPath() const { return m_currentPath; }

  private:
    std::optional<QString> findFile(const QString& notesPath, const QString& padFolder,
                                    const Note& note) const;
    void fadeOutCurrent(const QString& errorPrefix, double seconds);
    void stop(double fadeSeconds);
    // Whether a start now replaces a sounding key rather than rising from silence.
    bool changesKey() const;
    double changeFadeSeconds() const;
    struct Start {
        std::uint64_t atFrame = 0;
        VoiceHandle follow = 0;
        double fadeInSeconds = 0.0;
    };
    struct Stopped {
        VoiceHandle voice = 0;
        std::uint64_t frame = 0;  // where its fade begins
        double fadeSeconds = 0.0;
    };
    struct Prepared {
        QString path;
        SoundHandle sound = 0;
    };
    // A decode started by prepare and not finished yet.
    struct Preparing {
        quint64 serial = 0;
        QString path;
    };
    // A playNote waiting for a decode that prepare started: the sound is decoded once.
    struct Handover {
        quint64 request = 0;
        std::string noteId;
        Start start;
        std::shared_ptr<QPromise<void>> done;
    };
    // A voice and a stream frame: where its fade-out or its start waits for (a bar line).
    struct VoiceAt {
        VoiceHandle voice = 0;
        std::uint64_t frame = 0;
    };
    void onPrepared(quint64 serial, const QString& path, const SoundLoadResult& loaded);
    void finishLoad(quint64 request, const std::string& noteId, const QString& path,
                    const SoundLoadResult& loaded, const Start& start);
    bool startsAhead(VoiceHandle voice) const;
    void fadeNow(VoiceHandle voice, const QString& errorPrefix, double seconds);
    void startVoice(quint64 request, const std::string& noteId, const QString& path,
                    SoundHandle sound, bool loadedHere, const Start& start);
    void scheduleRelease(SoundHandle sound, double fadeSeconds, std::uint64_t fadeFrame = 0);
    VoiceHandle voiceToFollow() const;
    void releaseNow(SoundHandle sound);

    NotesLoader& m_notesLoader;
    AudioController& m_audio;
    AudioEngine& m_engine;
    PadPlayer m_player;
    std::optional<SoundHandle> m_currentSource;
    std::optional<QString> m_currentPath;
    std::optional<std::string> m_currentNoteId;
    OutputChannel m_channel = OutputChannel::both;
    OutputChannel m_heardChannel = OutputChannel::both;
    bool m_followsLoop = false;
    Fades m_fades;
    // stopForChange was the last stop and no start has come since.
    bool m_changePending = false;
    std::optional<Stopped> m_stopped;
    std::optional<Prepared> m_prepared;
    std::optional<Preparing> m_preparing;
    std::map<quint64, Handover> m_handovers;
    // Voices whose fade-out waits for a later frame.
    std::vector<VoiceAt> m_fadesAhead;
    // The pad's voice when its start waits for a later frame.
    std::optional<VoiceAt> m_startAhead;
    quint64 m_prepareSerial = 0;
    int m_outputCount = 2;

    // Every request that gets as far as fading the old voice, and every stop, takes the next
    // number; a load that finishes under an older number has been overtaken.
    quint64 m_requestSerial = 0;
    // Sounds waiting for their delayed release; reusing one takes it off the list.
    std::set<SoundHandle> m_pendingReleases;
};

}  // namespace velmora
