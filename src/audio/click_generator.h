#pragma once

#include <QByteArray>
#include <QTimer>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "audio/audio_source.h"
#include "audio/click_generator_commands.h"
#include "audio/lock_free_fifo.h"

namespace velmora {

class OutputClock;

// The metronome's click, rendered inside the output callback at exact sample positions.
//
// Click k of a run sounds at frame start + round(k * fs * 60 / tempo), fs being the stream's
// rate, computed from the run's anchor and a click count so that no rounding adds up; a tempo
// change re-anchors on the last click, so it applies from the next one. The click whose tick is a
// multiple of the beats per bar plays the accent sound. Volume and pan are taken when a click
// starts and hold for that click.
//
// Threads: the commands (ClickGeneratorCommands), setOutputClock and deliverHeardTicks run on the
// UI thread, which also decodes the sounds; renderAdd runs on the audio thread. Commands travel
// through a fixed queue emptied at the top of each block; the audio thread hands back rendered
// ticks (with their frame) and sounds it no longer uses through two more queues, so it never
// locks, allocates or frees. `tick` is emitted on the UI thread once the clock says the click's
// first frame is being heard.
//
// Detach the generator from the engine before destroying it.
class ClickGenerator final : public ClickGeneratorCommands, public AudioSource {
    Q_OBJECT

  public:
    static constexpr int kMinTempo = 1;
    // Far above any musical use; keeps a wrong value from stacking clicks onto every few frames.
    static constexpr int kMaxTempo = 1000;
    static constexpr int kDefaultSampleRate = 44100;
    // Clicks that may ring at once; the oldest is cut when a new click needs its voice.
    static constexpr std::size_t kMaxVoices = 4;

    explicit ClickGenerator(QObject* parent = nullptr);
    ~ClickGenerator() override;

    // UI thread. The clock tells which rendered frame is being heard; nullptr (offline use)
    // releases each tick as soon as its click has been rendered. Not owned: clear it before the
    // clock goes away.
    void setOutputClock(const OutputClock* clock);

    void initialize(const QByteArray& mainWav, const QByteArray& accentWav, int tempo, int volume,
                    bool ticksOn, int beatsPerBar, int sampleRate) override;
    void play() override;
    void stop() override;
    void setTempo(int tempo) override;
    void setVolume(int volume) override;
    void setPan(double pan) override;
    void setBeatsPerBar(int beatsPerBar) override;
    void setSounds(const QByteArray& mainWav, const QByteArray& accentWav) override;
    void destroy() override;

    // UI thread: emits `tick` for every rendered click the listener has reached and frees the
    // sounds the audio thread let go of. A precise timer calls it when the next click is due to
    // be heard; offline renders call it after each block.
    void deliverHeardTicks();

    // Audio thread.
    void renderAdd(const RenderBlock& block) noexcept override;

  private:
    struct Sounds {
        std::vector<float> main;    // mono, at the rate they were prepared for
        std::vector<float> accent;  // empty: the accent plays the main sound
    };

    enum class CommandType : std::uint8_t {
        initialize,
        play,
        stop,
        setTempo,
        setVolume,
        setPan,
        setBeatsPerBar,
        setSounds,
        destroy,
    };

    struct Command {
        CommandType type = CommandType::stop;
        int tempo = 0;
        int volume = 0;
        int beatsPerBar = 1;
        bool ticksOn = false;
        float panLeft = 1.0F;
        float panRight = 1.0F;
        const Sounds* sounds = nullptr;
    };

    struct TickRecord {
        int tick = 0;
        std::uint32_t generation = 0;  // which play/stop/initialize/destroy it belongs to
        std::uint64_t frame = 0;       // stream frame of the click's first sample
    };

    struct Voice {
        const Sounds* owner = nullptr;
        const float* samples = nullptr;
        std::uint64_t length = 0;
        std::uint64_t startFrame = 0;
        float gainLeft = 0.0F;
        float gainRight = 0.0F;
        bool active = false;
    };

    // Everything the audio thread owns. Written only by renderAdd.
    struct AudioState {
        bool initialized = false;
        bool playing = false;
        bool ticksOn = false;
        const Sounds* sounds = nullptr;
        int tempo = 120;
        int beatsPerBar = 1;
        float gain = 1.0F;
        float panLeft = 1.0F;
        float panRight = 1.0F;
        std::uint32_t generation = 0;
        std::uint32_t runRate = 0;
        std::uint64_t anchorFrame = 0;
        std::uint64_t clicksSinceAnchor = 0;
        std::uint64_t lastClickFrame = 0;
        bool hasClicked = false;
        std::uint32_t nextTick = 0;
        std::uint64_t expectedFirstFrame = 0;  // where the next block should start
        std::array<Voice, kMaxVoices> voices{};
    };

    // UI thread.
    const Sounds* prepareSounds(const QByteArray& mainWav, const QByteArray& accentWav);
    void issue(const Command& command);
    void flushBacklog();
    void collectRetired();
    void armTimer();
    int msUntilHeard(std::uint64_t frame) const;
    std::uint32_t preparationRate() const;

    // Audio thread.
    bool applyCommand(const Command& command, std::uint64_t blockStart) noexcept;
    void scheduleClicks(std::uint64_t blockStart, std::uint64_t blockEnd,
                        std::uint32_t sampleRate) noexcept;
    void startClick(std::uint64_t frame) noexcept;
    void mixVoices(const RenderBlock& block) noexcept;
    void reanchorAfterLastClick(std::uint64_t blockStart) noexcept;
    void restartTimeline(std::uint64_t blockStart) noexcept;
    std::uint64_t clickOffset(std::uint64_t clicks) const noexcept;
    void replaceSounds(const Sounds* sounds) noexcept;
    void releaseVoice(Voice& voice) noexcept;
    void retireIfUnused(const Sounds* sounds) noexcept;

    static constexpr std::size_t kCommandCapacity = 256;
    static constexpr std::size_t kTickCapacity = 1024;
    static constexpr std::size_t kRetiredCapacity = 64;

    LockFreeFifo<Command, kCommandCapacity> m_commands;
    LockFreeFifo<TickRecord, kTickCapacity> m_renderedTicks;
    LockFreeFifo<const Sounds*, kRetiredCapacity> m_retired;

    AudioState m_audio;

    // UI thread only.
    const OutputClock* m_clock = nullptr;
    QTimer m_tickTimer;
    std::vector<std::unique_ptr<Sounds>> m_liveSounds;  // every set the audio thread may hold
    std::deque<Command> m_backlog;  // commands waiting for room while no callback drains the queue
    std::deque<TickRecord> m_pendingTicks;  // rendered, not yet heard
    // The run's latest click seen from the audio thread and the tempo last sent: together they
    // tell when the next click is due, so the timer need not poll for it.
    std::optional<std::uint64_t> m_lastClickFrame;
    int m_tempo = 120;
    std::uint32_t m_generation = 0;
    int m_sampleRate = kDefaultSampleRate;
    bool m_playIssued = false;
    bool m_holdsSounds = false;
};

}  // namespace velmora
