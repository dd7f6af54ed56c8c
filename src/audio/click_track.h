#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_source.h"
#include "audio/click_command.h"
#include "audio/click_map_player.h"
#include "audio/click_map_pool.h"
#include "audio/click_map_section.h"
#include "audio/click_pattern.h"
#include "audio/click_schedule.h"
#include "audio/click_sounds.h"
#include "audio/click_voices.h"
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
// A run may instead play a song's click map: its clicks fall where the map's timeline puts them,
// each section with its own bars, metre, groups and tempo, until the end of the last section,
// which is reported once heard. The map can change course on its next bar line (the next section,
// this one again), and a bar-line change hands over between a map and a plain run either way.
// With the guide's words, the bar before each section says its name and counts its last two
// beats, on voices of their own beside the clicks.
//
// The track is the bridge between the threads over the parts of its own: the run's timing
// (ClickSchedule, or ClickMapPlayer for a map, whose timelines come through ClickMapPool), the
// voices with the click's level and route (ClickVoices) and the decoded sound sets
// (ClickSounds).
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
    static constexpr int kMinTempo = ClickSchedule::kMinTempo;
    static constexpr int kMaxTempo = ClickSchedule::kMaxTempo;
    static constexpr int kDefaultSampleRate = 44100;
    // Clicks that may ring at once; the oldest is cut when a new click needs its voice.
    static constexpr std::size_t kMaxVoices = ClickVoices::kCount;

    // Why a click sound could not be used; empty when it could. A main sound that cannot be
    // decoded leaves the clicks silent (their ticks still come); an accent that cannot, leaves
    // the main sound to stand in.
    using SoundProblems = ClickSounds::Problems;

    // What a run becomes at a bar line (changeAt).
    struct RunChange {
        double tempo = 120;  // clicks per minute, fractional or whole
        int beatsPerBar = 4;
        double level = 1.0;  // linear gain 0..1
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

    // UI thread. Sounds: whole sound files. tempo: clicks per minute. level: linear gain 0..1.
    // ticksOn: whether ticks are handed out. beatsPerBar: the click whose tick is a multiple of
    // it plays the accent. sampleRate: Hz the sounds are prepared for when the clock does not
    // say otherwise. play starts a run whose first click sounds at once; stop lets a sounding
    // click ring out; a tempo applies from the next click; destroy stops and releases the
    // sounds.
    SoundProblems initialize(std::string_view mainWav, std::string_view accentWav, double tempo,
                             double level, bool ticksOn, int beatsPerBar, int sampleRate);
    void play();
    // A run whose first click sounds on stream frame `frame` (at once when that frame is
    // rendered already); silence until then.
    void playAt(std::uint64_t frame);
    void stop();
    void setTempo(double tempo);
    // Linear gain 0..1 (clamped; not a number is silent) for the clicks started from now on.
    void setLevel(double level);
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
    // UI thread. The run starts over with `change`'s settings, its first click on stream frame
    // `frame` (at once when that frame is rendered already) as beat `change.beat` + 1 of the
    // bar: what a stop and a new start do, in one command. `keepsRunning` and `silentBefore`
    // are not used.
    void restart(std::uint64_t frame, const RunChange& change);
    // UI thread. Moves the running click's clicks not yet rendered by `shift` frames, their count,
    // beats and bars kept: the bar line due on `expected` comes on `expected + shift`, and no
    // click is dropped. For keeping a click on a grid it drifts from by a fraction of a
    // millisecond. Ignored when the next bar line is no longer `expected` (the reading it was
    // worked out from is stale) or a change waits for its frame.
    void shiftAt(std::uint64_t expected, std::int64_t shift);
    // UI thread. A run that plays the map `sections` from its first section, its first click on
    // stream frame `frame` (at once when rendered already), at the click's level and route, the
    // accent sound on each bar's first beat; with the count-in, its first bar is counted aloud.
    // Tempos are quarter notes, as ClickMapSection says. It ends after the last bar of the last
    // section; takeHeard reports that once the listener reaches it.
    void playMap(std::span<const ClickMapSection> sections, std::uint64_t frame = 0);
    // UI thread. On stream frame `frame` (a bar line) the running run, plain or a map, gives way
    // to the map `sections` from its first section, at `volume` % on the route given (as
    // setRoute). changeAt does the opposite: a map gives way to a plain run there.
    void changeToMapAt(std::uint64_t frame, std::span<const ClickMapSection> sections, double level,
                       double pan, int outputPair);
    // UI thread. On the map's next bar line not yet rendered: the section after the one under
    // way (after the last one the map ends there; out of a vamp, this releases it), or the one
    // under way from its first bar. The latest for a bar line wins; a bar-line change waiting
    // for it keeps it. Without a map, nothing.
    void nextSection();
    void restartSection();
    // UI thread. The guide's words, whole sound files: `sectionNames` by section of the map that
    // plays (empty: a section without a word), `counts` beat 1 first. None: nothing is said.
    void setGuide(const std::vector<std::string>& sectionNames,
                  const std::vector<std::string>& counts);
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
        // A map's beat: the frame of the beat after it, as the map lays it out (its tempo moves
        // click by click, so the beat's own length is known only there); 0: the click's tempo.
        std::uint64_t nextBeatFrame = 0;
        bool eighthNotes = false;  // with nextBeatFrame: the beat is an eighth note
    };
    // UI thread: the clicks poll took in since the last call, oldest first.
    std::vector<RenderedClick> takeRendered();
    // UI thread: the next rendered click the listener has reached (counted from 0 at each play),
    // oldest first; nullopt when none is due. Clicks of a run that has since been stopped or
    // restarted are dropped, even between two calls.
    std::optional<int> takeHeardTick();
    // Where a beat of a map lies: section (from 0), bar within it (from 0) of its `bars`, beat
    // within the bar (from 0) and that section's beats to the bar.
    struct MapBeat {
        int section = 0;
        int bar = 0;
        int bars = 1;
        int beat = 0;
        int beatsPerBar = 1;
    };
    // What the listener has reached: a beat (with its place in the map, when a map plays), or
    // the end of the map.
    struct HeardClick {
        std::optional<int> tick;
        std::optional<MapBeat> mapBeat;
        bool mapEnded = false;
    };
    // UI thread: as takeHeardTick, with the map's place of each beat and its end.
    std::optional<HeardClick> takeHeard();
    // UI thread: in how many ms poll and takeHeardTick will next have something to do; nullopt
    // when nothing will happen until the next command.
    std::optional<int> msUntilDue() const;

    // Audio thread.
    void renderAdd(const RenderBlock& block) noexcept override;

  private:
    struct TickRecord {
        int tick = 0;
        std::uint32_t generation = 0;  // which play/stop/initialize/destroy it belongs to
        std::uint64_t frame = 0;       // stream frame of the click's first sample
        // A map's beat: its place (section -1: not a map's); or the map's end, on `frame`.
        std::int32_t section = -1;
        std::uint32_t bar = 0;
        std::uint32_t bars = 1;
        std::uint32_t beatInBar = 0;
        std::uint32_t beatsPerBar = 1;
        bool mapEnded = false;
        std::uint64_t nextBeatFrame = 0;  // a map's beat: where the next one falls; 0: unknown
        bool eighthNotes = false;
    };

    // A click as both runs place it, with what sounding it needs.
    struct PlacedClick {
        std::uint64_t frame = 0;
        std::uint32_t tick = 0;
        std::uint32_t clickInBeat = 0;
        std::uint32_t beatInBar = 0;
        std::uint32_t beatsPerBar = 1;
        // The count-in's word for the beat; the count ends after the word of the bar's last beat.
        std::uint32_t countWord = 0;
        bool opensGroup = false;
        double subdivisionLevel = 0.5;  // gain of the clicks between the beats
        std::int32_t section = -1;      // a map's beat: its section and bar, of `bars`
        std::uint32_t bar = 0;
        std::uint32_t bars = 1;
        // A map's beat: the frame of the beat after it (0: not known) and whether its clicks are
        // eighth notes.
        std::uint64_t nextBeatFrame = 0;
        bool eighthNotes = false;
    };

    // The level and route a waiting change brings along.
    struct ChangeMix {
        double level = 1.0;
        ClickVoices::Route route;
    };

    // Everything the audio thread owns beside the schedule, voices and current sounds. Written
    // only by renderAdd.
    struct AudioState {
        bool initialized = false;
        bool ticksOn = false;
        std::uint32_t generation = 0;
        std::uint64_t expectedFirstFrame = 0;  // where the next block should start
        ChangeMix changeMix;                   // of the change the schedule waits with
        bool countIn = false;                  // runs begin with a spoken bar
        bool counting = false;                 // this run's first bar is being counted
        bool beatSpoken = false;               // the last beat was a word of the count-in
        // The level and route a map that takes over on a bar line brings, from that frame on.
        std::optional<ChangeMix> mapMix;
        std::uint64_t mapMixFrame = 0;
    };

    // UI thread.
    void issue(const ClickCommand& command);
    void flushBacklog();
    int msUntilHeard(std::uint64_t frame) const;
    std::uint32_t preparationRate() const;
    // The fastest beat of a map, as m_tempo: a lamp must not wait for a slower one.
    static double fastestTempo(std::span<const ClickMapSection> sections);

    // Audio thread.
    bool applyCommand(const ClickCommand& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::Initialize& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::Play& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::Stop& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::SetTempo& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::SetLevel& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::SetRoute& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::SetBeatsPerBar& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::SetPattern& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::SetSounds& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::SetCountIn& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::Destroy& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::ChangeAt& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::Restart& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::ShiftRun& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::PlayMap& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::ChangeToMapAt& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::NextSection& command, std::uint64_t blockStart) noexcept;
    void apply(const click_command::RestartSection& command, std::uint64_t blockStart) noexcept;
    void scheduleClicks(const RenderBlock& block) noexcept;
    void schedulePlainClicks(std::uint64_t blockStart, std::uint64_t blockEnd) noexcept;
    void scheduleMapClicks(std::uint64_t blockStart, std::uint64_t blockEnd) noexcept;
    void startMapClick(const ClickMapPlayer::Step& step) noexcept;
    void speakGuide(const ClickMapTimeline::Click& click) noexcept;
    void startClick(const PlacedClick& click) noexcept;
    void startBeat(const PlacedClick& click) noexcept;
    void setMix(double level, const ClickVoices::Route& route) noexcept;
    void startVoice(const std::vector<float>& samples, double relativeLevel,
                    std::uint64_t frame) noexcept;
    void restartTimeline(std::uint64_t blockStart) noexcept;
    void publishBarLines(std::uint64_t blockEnd) noexcept;
    void retireIfUnused(const ClickSoundSet* sounds) noexcept;

    static constexpr std::size_t kCommandCapacity = 256;
    static constexpr std::size_t kTickCapacity = 1024;

    LockFreeFifo<ClickCommand, kCommandCapacity> m_commands;
    LockFreeFifo<TickRecord, kTickCapacity> m_renderedTicks;

    // The sets and maps on both threads (see ClickSounds, ClickMapPool); the schedule, map
    // player and voices the audio thread's.
    ClickSounds m_sounds;
    ClickMapPool m_maps;
    ClickSchedule m_schedule;
    ClickMapPlayer m_map;
    ClickVoices m_voices;
    ClickVoices m_guideVoices;
    AudioState m_audio;

    // The next two bar lines, published seqlock-style by the audio thread; 0 when none.
    std::atomic<std::uint32_t> m_barLineSequence{0};
    std::atomic<std::uint64_t> m_barLineFirst{0};
    std::atomic<std::uint64_t> m_barLineSecond{0};

    // UI thread only.
    HeardTimeline* m_heard = nullptr;
    std::deque<ClickCommand> m_backlog;     // waiting for room while no callback drains the queue
    std::deque<TickRecord> m_pendingTicks;  // rendered, not yet heard
    std::vector<RenderedClick> m_freshlyRendered;  // taken in by poll, not yet taken out
    // The run's latest click seen from the audio thread and the tempo last sent: together they
    // tell when the next click is due, so the timer need not poll for it.
    std::optional<std::uint64_t> m_lastClickFrame;
    double m_tempo = 120;
    std::uint32_t m_generation = 0;
    int m_sampleRate = kDefaultSampleRate;
    bool m_playIssued = false;
};

}  // namespace velmora
