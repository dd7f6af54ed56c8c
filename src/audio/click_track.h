#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_source.h"
#include "audio/click_pattern.h"
#include "audio/lock_free_fifo.h"

namespace velmora {

class HeardTimeline;

// The metronome's click, rendered inside the output callback at exact sample positions.
//
// Click k of a run sounds at frame start + round(k * fs * 60 / (tempo * n)), fs being the
// stream's rate and n the clicks per beat (1 without subdivisions), computed from the run's
// anchor and a click count so that no rounding adds up; a tempo change re-anchors on the last
// click, so it applies from the next one. Every n-th click is a beat and has a tick; the beat
// whose tick is a multiple of the beats per bar plays the accent sound, a beat that opens a
// later group the accent at a lighter level, the clicks between beats the main sound at the
// subdivision level. Volume and route are taken when a click starts and hold for that click.
//
// Threads: the commands, setHeardTimeline, poll and takeHeardTick run on the UI thread, which
// also decodes the sounds; renderAdd runs on the audio thread. Commands travel through a fixed
// queue emptied at the top of each block; the audio thread hands back rendered ticks (with their
// frame) and sounds it no longer uses through two more queues, so it never locks, allocates or
// frees. A tick is handed out once the clock says the click's first frame is being heard.
//
// Detach the track from the engine before destroying it.
class ClickTrack final : public AudioSource {
  public:
    static constexpr int kMinTempo = 1;
    // Far above any musical use; keeps a wrong value from stacking clicks onto every few frames.
    static constexpr int kMaxTempo = 1000;
    static constexpr int kDefaultSampleRate = 44100;
    // Clicks that may ring at once; the oldest is cut when a new click needs its voice.
    static constexpr std::size_t kMaxVoices = 4;

    // Why a click sound could not be used; empty when it could. A main sound that cannot be
    // decoded leaves the clicks silent (their ticks still come); an accent that cannot, leaves
    // the main sound to stand in.
    struct SoundProblems {
        std::string main;
        std::string accent;
    };

    // What a run becomes at a bar line (changeAt).
    struct RunChange {
        double tempo = 120;  // clicks per minute, fractional or whole
        int beatsPerBar = 4;
        int volume = 100;
        double pan = 0.0;
        int outputPair = 0;
        bool keepsRunning = true;  // false: the run ends there instead
        ClickPattern pattern;
        // The beat of the bar the click on the change's frame is (0: the bar line).
        int beat = 0;
        // No click of the run before it sounds from now until the change: the run is moved
        // onto another grid rather than handed over at a bar line.
        bool silentBefore = false;
    };

    ClickTrack();
    ~ClickTrack() override;
    ClickTrack(const ClickTrack&) = delete;
    ClickTrack& operator=(const ClickTrack&) = delete;

    // UI thread. The timeline tells which rendered frame is being heard; nullptr (offline use)
    // releases each tick as soon as its click has been rendered. Not owned: clear it before the
    // timeline goes away.
    void setHeardTimeline(HeardTimeline* timeline);

    // UI thread. Sounds: whole sound files. tempo: clicks per minute. volume: 0..100 %.
    // ticksOn: whether ticks are handed out. beatsPerBar: the click whose tick is a multiple of
    // it plays the accent. sampleRate: Hz the sounds are prepared for when the clock does not
    // say otherwise. play starts a run whose first click sounds at once; stop lets a sounding
    // click ring out; a tempo applies from the next click; destroy stops and releases the
    // sounds.
    SoundProblems initialize(std::string_view mainWav, std::string_view accentWav, double tempo,
                             int volume, bool ticksOn, int beatsPerBar, int sampleRate);
    void play();
    // A run whose first click sounds on stream frame `frame` (at once when that frame is
    // rendered already); silence until then.
    void playAt(std::uint64_t frame);
    void stop();
    void setTempo(double tempo);
    void setVolume(int volume);
    // pan: -1 left only, 0 both sides at full level, +1 right only, on output pair
    // `outputPair` (0: outputs 1+2), in one command so no click sounds half moved.
    void setRoute(double pan, int outputPair);
    void setBeatsPerBar(int beatsPerBar);
    // Group accents at once; a new number of clicks per beat from the next beat on (the beat
    // being played finishes as it began).
    void setPattern(const ClickPattern& pattern);
    SoundProblems setSounds(std::string_view mainWav, std::string_view accentWav);
    void destroy();
    // UI thread. With words (whole sound files, beat 1 first), each run's first bar is counted
    // aloud: beat n plays word n instead of the click, at the click's volume and on its outputs,
    // from its first sample on the beat; a beat without a word clicks. No words: no count.
    void setCountIn(const std::vector<std::string>& words);
    // UI thread. On stream frame `frame` the run takes on `change` and starts over: a click
    // counted as tick 0 (so the accent; beat n of the bar with change.beat n) sounds on that
    // very frame, and the clicks go on from it at the new tempo. Sent ahead of time; a frame
    // already rendered applies at the next block. A stop, play or initialize drops a change still
    // waiting.
    void changeAt(std::uint64_t frame, const RunChange& change);
    // UI thread. Moves the running click's clicks not yet rendered by `shift` frames, their count,
    // beats and bars kept: the bar line due on `expected` comes on `expected + shift`, and no
    // click is dropped. For keeping a click on a grid it drifts from by a fraction of a
    // millisecond. Ignored when the next bar line is no longer `expected` (the reading it was
    // worked out from is stale) or a change waits for its frame.
    void shiftAt(std::uint64_t expected, std::int64_t shift);
    // UI thread. The stream frames of the running click's next two bar lines (its clicks whose
    // tick is a multiple of the beats per bar), as of the last block rendered; nullopt while no
    // run plays.
    std::optional<std::array<std::uint64_t, 2>> nextBarLines() const;

    // UI thread: takes in the clicks the audio thread rendered, hands it commands that waited
    // for room and frees the sounds it let go of.
    void poll();
    // A click of the running run as the audio thread placed it: its tick and stream frame.
    struct RenderedClick {
        int tick = 0;
        std::uint64_t frame = 0;
    };
    // UI thread: the clicks poll took in since the last call, oldest first.
    std::vector<RenderedClick> takeRendered();
    // UI thread: the next rendered click the listener has reached (counted from 0 at each play),
    // oldest first; nullopt when none is due. Clicks of a run that has since been stopped or
    // restarted are dropped, even between two calls.
    std::optional<int> takeHeardTick();
    // UI thread: in how many ms poll and takeHeardTick will next have something to do; nullopt
    // when nothing will happen until the next command.
    std::optional<int> msUntilDue() const;

    // Audio thread.
    void renderAdd(const RenderBlock& block) noexcept override;

  private:
    struct Sounds {
        std::vector<float> main;                 // mono, at the rate they were prepared for
        std::vector<float> accent;               // empty: the accent plays the main sound
        std::vector<std::vector<float>> counts;  // the spoken count-in, beat 1 first
    };

    enum class CommandType : std::uint8_t {
        initialize,
        play,
        stop,
        setTempo,
        setVolume,
        setRoute,
        setBeatsPerBar,
        setSounds,
        destroy,
        changeAt,
        setCountIn,
        setPattern,
        shiftRun,
    };

    struct Command {
        CommandType type = CommandType::stop;
        double tempo = 0;
        int volume = 0;
        int beatsPerBar = 1;
        bool ticksOn = false;
        float panLeft = 1.0F;
        float panRight = 1.0F;
        std::uint32_t pair = 0;
        std::uint64_t frame = 0;   // changeAt, play
        bool keepsRunning = true;  // changeAt; setCountIn: whether to count
        const Sounds* sounds = nullptr;
        ClickPattern pattern;       // setPattern, changeAt
        int beat = 0;               // changeAt
        bool silentBefore = false;  // changeAt
        std::int64_t shift = 0;     // shiftRun: frames, with `frame` the bar line expected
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
        std::uint32_t pair = 0;
        bool active = false;
    };

    // Everything the audio thread owns. Written only by renderAdd.
    struct AudioState {
        bool initialized = false;
        bool playing = false;
        bool ticksOn = false;
        const Sounds* sounds = nullptr;
        double tempo = 120;
        int beatsPerBar = 1;
        float gain = 1.0F;
        float panLeft = 1.0F;
        float panRight = 1.0F;
        std::uint32_t pair = 0;
        std::uint32_t generation = 0;
        std::uint32_t runRate = 0;
        std::uint64_t anchorFrame = 0;
        std::uint64_t clicksSinceAnchor = 0;
        std::uint64_t lastClickFrame = 0;
        bool hasClicked = false;
        std::uint32_t nextTick = 0;
        std::uint32_t groupStarts = 0;
        std::uint32_t clicksPerBeat = 1;
        float subdivisionGain = 0.5F;
        std::uint32_t nextClickInBeat = 0;     // 0: the next click is a beat
        bool beatSpoken = false;               // the last beat was a word of the count-in
        std::uint64_t expectedFirstFrame = 0;  // where the next block should start
        std::optional<Command> change;         // a changeAt waiting for its frame
        bool countIn = false;                  // runs begin with a spoken bar
        bool counting = false;                 // this run's first bar is being counted
        std::array<Voice, kMaxVoices> voices{};
    };

    // UI thread.
    const Sounds* prepareSounds(std::string_view mainWav, std::string_view accentWav,
                                SoundProblems& problems);
    void issue(const Command& command);
    void flushBacklog();
    void collectRetired();
    int msUntilHeard(std::uint64_t frame) const;
    // The word of beat `tick` while `spoken`, else the accent on a bar's or a group's first beat,
    // else the main sound.
    const std::vector<float>& samplesFor(const Sounds& sounds, std::uint32_t tick,
                                         bool spoken) const noexcept;
    // The level of beat `tick` against the click's own: lighter for a later group's first beat.
    float beatLevel(std::uint32_t tick, bool spoken) const noexcept;
    std::uint32_t preparationRate() const;

    // Side gains of a pan from -1 (left alone) to +1 (right alone).
    static void setSideGains(Command& command, double pan);

    // Audio thread.
    bool applyCommand(const Command& command, std::uint64_t blockStart) noexcept;
    void scheduleClicks(std::uint64_t blockStart, std::uint64_t blockEnd,
                        std::uint32_t sampleRate) noexcept;
    void startClick(std::uint64_t frame) noexcept;
    void startBeat(std::uint64_t frame) noexcept;
    void startVoice(const std::vector<float>& samples, float gain, std::uint64_t frame) noexcept;
    void takePattern(const ClickPattern& pattern) noexcept;
    void changeClicksPerBeat(std::uint32_t clicksPerBeat, std::uint64_t blockStart) noexcept;
    void applyChange(std::uint64_t frame) noexcept;
    // The frame of the running run's bar line `bars` after its next one (no change waiting).
    std::uint64_t barLineOfRun(std::uint32_t bars) const noexcept;
    void publishBarLines() noexcept;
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

    // The next two bar lines, published seqlock-style by the audio thread; 0 when none.
    std::atomic<std::uint32_t> m_barLineSequence{0};
    std::atomic<std::uint64_t> m_barLineFirst{0};
    std::atomic<std::uint64_t> m_barLineSecond{0};

    // UI thread only.
    HeardTimeline* m_heard = nullptr;
    std::vector<std::unique_ptr<Sounds>> m_liveSounds;  // every set the audio thread may hold
    std::vector<std::vector<float>> m_countWords;  // decoded, for every set prepared from now on
    std::deque<Command> m_backlog;  // commands waiting for room while no callback drains the queue
    std::deque<TickRecord> m_pendingTicks;         // rendered, not yet heard
    std::vector<RenderedClick> m_freshlyRendered;  // taken in by poll, not yet taken out
    // The run's latest click seen from the audio thread and the tempo last sent: together they
    // tell when the next click is due, so the timer need not poll for it.
    std::optional<std::uint64_t> m_lastClickFrame;
    double m_tempo = 120;
    std::uint32_t m_generation = 0;
    int m_sampleRate = kDefaultSampleRate;
    bool m_playIssued = false;
    bool m_holdsSounds = false;
};

}  // namespace velmora
