#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "audio_backend.h"
#include "audio_engine_error.h"
#include "audio_handles.h"
#include "audio_source.h"
#include "decoded_audio.h"
#include "engine_event.h"
#include "filter_settings.h"
#include "heard_timeline.h"
#include "mixer.h"
#include "output_clock.h"
#include "playback_device.h"

namespace velmora {

// How a voice starts when everything about it is given at once (AudioEngine::start).
struct VoiceStart {
    double volume = 1.0;  // 0 to 16
    double left = 1.0;    // side gains, -1 to 1
    double right = 1.0;
    int outputPair = 0;  // 0: outputs 1+2, 1: outputs 3+4, ...
    // A voice whose place in its loop this one takes up, as the same fraction of its own
    // length (also shortly after that voice ended); 0: from the start.
    VoiceHandle follow = 0;
    FilterChainSettings filters;  // the voice's own, whatever the sound's are
    bool looping = false;
    // Above 0: the voice rises from silence to `volume` over this long (seconds) in a straight
    // line; volume changes meanwhile move the target, not the moment it is reached.
    double fadeInSeconds = 0.0;
};

struct EngineSettings {
    std::uint32_t sampleRate = 44100;
    std::uint32_t framesPerBuffer = kDefaultFramesPerBuffer;
    double outputLatencySeconds = kDefaultOutputLatencySeconds;
    int deviceId = -1;  // -1: the backend's default device
    // The latency was chosen (for measuring): a backend with its own default takes it anyway.
    bool latencyChosen = false;
};

// The program's audio engine: one output stream, a mixer of looping or one-shot voices with
// per-sound filters, and room for extra sources (the metronome click) summed after the global
// volume. Every member runs on the UI thread, except the OutputClock members (any thread). It
// knows nothing of the toolkit: decoding on workers and the stream's watchdog belong to the
// AudioController that drives it.
//
// Errors: members that can fail throw AudioEngineError whose what() is a readable reason. Calls on
// a voice that has already ended (or was stopped) do nothing, so a handle may outlive its voice
// safely; calls other than the queries need an initialized engine and throw otherwise.
//
// Timing: volumes and pans glide over 5 ms once a voice has been heard (at once before that);
// fade-outs are counted in output frames from the block in which they take effect, so they end
// on the same frame whatever the buffer size.
class AudioEngine : public OutputClock {
  public:
    explicit AudioEngine(std::unique_ptr<AudioBackend> backend);
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;
    ~AudioEngine() override;

    // Opens the output stream on the default (or given) device. Does nothing when already
    // initialized. Without settings, those last given (at first the defaults) are used.
    void init();
    void init(const EngineSettings& settings);
    // Takes effect at the next init.
    void setStreamSettings(const EngineSettings& settings) { m_settings = settings; }
    const EngineSettings& streamSettings() const { return m_settings; }
    // Stops every voice, releases every sound and closes the stream. Attached sources stay.
    void deinit() noexcept;
    bool isInitialized() const { return m_initialized; }

    std::vector<PlaybackDevice> listPlaybackDevices();
    // Moves the stream to another device; voices, sounds, filters and volumes carry on. When
    // the new device cannot be opened, the stream goes back to the previous one and this throws.
    void changeDevice(int deviceId);
    bool isStreamRunning() const;
    int currentDeviceId() const { return m_deviceId; }
    // Outputs of the stream as last opened, 2 to kMaxOutputChannels.
    int outputChannelCount() const { return static_cast<int>(m_mixer->outputChannels()); }

    // 0 to 16, 1 unchanged; applies to the voices, not to the attached sources.
    void setGlobalVolume(double volume);
    double globalVolume() const { return m_globalVolume; }

    // Adds audio a worker decoded at the engine's current rate, without copying it; throws when
    // the rate no longer matches (the stream was reopened meanwhile).
    SoundHandle adoptDecoded(std::shared_ptr<const DecodedAudio> audio);
    // Stops the sound's voices at once and forgets it; its memory goes once the mixer lets go.
    void disposeSource(SoundHandle sound);
    bool isValidSound(SoundHandle sound) const { return m_sounds.count(sound) != 0; }

    // The voice starts with every setting of `start`, in one command: its first rendered frame
    // is already at its level, on its sides and filtered.
    VoiceHandle start(SoundHandle sound, const VoiceStart& start);
    bool isValidVoiceHandle(VoiceHandle voice) const;
    // 0 to 16.
    void setVolume(VoiceHandle voice, double volume);
    // Volume, side gains and output pair (as VoiceStart) in one command: the audio thread never
    // renders a block that has one of them but not the others. A move to another pair glides
    // out on the old one, then in on the new one.
    void setMix(VoiceHandle voice, double volume, double left, double right, int outputPair);
    // Volume moves linearly to 0, reaches it exactly round(seconds * rate) frames on, and the
    // voice stops on that frame: one command.
    void fadeOutAndStop(VoiceHandle voice, double seconds);
    // Every value of the voice's filters replaced at once, in one command, clamped as for the
    // sounds. The chain keeps the filters the voice started with: give the same types in the
    // same slots.
    void setVoiceFilters(VoiceHandle voice, const FilterChainSettings& filters);
    void stop(VoiceHandle voice);

    // Voice commands sent from now on take effect on stream frame `frame` exactly, however the
    // stream's blocks fall; 0 (or a frame already rendered): at the next block, as usual. A
    // stop also drops what its voice still had waiting.
    void setCommandFrame(std::uint64_t frame) { m_commandFrame = frame; }
    std::uint64_t commandFrame() const { return m_commandFrame; }
    // Frames rendered since the stream first opened.
    std::uint64_t framesRendered() const noexcept override { return m_mixer->framesRendered(); }
    // Commands sent to the audio thread so far (diagnostics and tests).
    std::uint64_t commandsSent() const noexcept { return m_commandsSent; }

    // Sources outlive the engine's streams: attach before or after init; they are called from
    // the audio thread until detached (detachSource waits for a block in progress to finish).
    void attachSource(AudioSource* source);
    void detachSource(AudioSource* source);

    // OutputClock, any thread.
    std::uint64_t heardFramePosition() const noexcept override;
    std::uint32_t sampleRate() const noexcept override;
    OutputAnchor outputAnchor() const noexcept override;

    // UI thread: when the stream's frames are heard, for every follower of the sound.
    HeardTimeline& heardTimeline() { return m_heardTimeline; }

    // Looks for a dead stream: one streamStopped event, then the stream is closed with every
    // voice kept. While it stays closed, reopening it on the same device is tried once a
    // second, so playback resumes by itself when the device comes back (streamResumed then).
    // Also reports new underruns and a refused real-time thread. The controller runs it every
    // 200 ms.
    void checkStream();
    static constexpr auto kReopenInterval = std::chrono::seconds(1);
    // What checkStream found, oldest first; false when nothing is left.
    bool takeEvent(EngineEvent& event);

    AudioBackend& backend() { return *m_backend; }

  private:
    // The UI thread's view of a mixer slot; the slot's audio stays referenced until the mixer
    // retires the voice, so sounds are freed here and never on the audio thread.
    struct VoiceSlot {
        VoiceHandle handle = 0;
        std::uint32_t generation = 0;
        SoundHandle sound = 0;
        std::shared_ptr<const DecodedAudio> audio;
    };

    void requireInitialized() const;
    void send(EngineCommand command);
    void collectRetired();
    const std::shared_ptr<const DecodedAudio>& soundAudio(SoundHandle sound) const;
    void openStream(int deviceId);
    std::uint32_t outputChannelsOf(int deviceId);
    void tryReopenLostStream();
    void reportStreamHealth();
    std::uint32_t framesFor(double seconds) const;

    std::unique_ptr<AudioBackend> m_backend;
    std::unique_ptr<Mixer> m_mixer;
    HeardTimeline m_heardTimeline{this};
    std::array<VoiceSlot, Mixer::kMaxVoices> m_slots{};
    std::unordered_map<SoundHandle, std::shared_ptr<const DecodedAudio>> m_sounds;
    SoundHandle m_nextSound = 1;
    EngineSettings m_settings;
    int m_deviceId = -1;
    bool m_initialized = false;
    // The stream died (or no device would open) and has not been reopened since.
    bool m_streamLost = false;
    std::chrono::steady_clock::time_point m_lastReopenAttempt;
    double m_globalVolume = 1.0;
    std::uint64_t m_underrunsReported = 0;
    std::uint64_t m_commandsSent = 0;
    std::uint64_t m_commandFrame = 0;
    std::deque<EngineEvent> m_events;
};

}  // namespace velmora
