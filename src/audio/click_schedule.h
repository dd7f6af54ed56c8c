#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "audio/click_pattern.h"

namespace velmora {

// A click run's timing as a value: the frame of every click, which clicks are beats, bar lines
// and group starts, and how a tempo, metre, pattern or division change moves the clicks still to
// come. Plain arithmetic on a few numbers: copyable, no threads, no allocation, so the audio
// thread steps it while rendering and a test can hold it on its own.
//
// Frames are stream frames. Click k after the anchor falls on anchor + round(k * fs * 60 /
// (tempo * n)), fs being the sample rate and n the clicks per beat, worked out from the anchor
// and a click count so that no rounding adds up. Every change re-anchors, on the last click
// placed or on the change's frame, so the clicks placed before it keep their frames.
//
// "now" below is the first frame not yet rendered: a click due before it sounds at once.
class ClickSchedule {
  public:
    static constexpr int kMinTempo = 1;
    // Far above any musical use; keeps a wrong value from stacking clicks onto every few frames.
    static constexpr int kMaxTempo = 1000;

    // What the run becomes on a frame (changeAt): it starts over there, the click on that frame
    // being beat `beat` of a bar (0: the bar line).
    struct Change {
        std::uint64_t frame = 0;
        double tempo = 120;  // clicks per minute, fractional or whole
        int beatsPerBar = 4;
        ClickPattern pattern;
        int beat = 0;
        // No click of the run before it sounds from now until the change: the run is moved onto
        // another grid rather than handed over at a bar line.
        bool silentBefore = false;
        bool keepsRunning = true;  // false: the run ends on that frame instead
    };

    // One click as the run places it.
    struct Click {
        std::uint64_t frame = 0;
        // The beat's count from the run's start, or from the change it started over at with the
        // change's beat; a click between beats carries its beat's.
        std::uint32_t tick = 0;
        std::uint32_t clickInBeat = 0;  // 0: the beat itself
        std::uint32_t beatInBar = 0;    // 0: the bar's first beat
        bool opensGroup = false;        // a beat that opens a group after the bar's first

        bool isBeat() const noexcept { return clickInBeat == 0; }
        bool isBarLine() const noexcept { return isBeat() && beatInBar == 0; }
    };

    // What stepping through a block came to next.
    struct Step {
        enum class Kind : std::uint8_t {
            none,    // nothing more in the block
            click,   // `click` is placed
            change,  // the waiting change took over; `keepsRunning` false: the run ended
        };
        Kind kind = Kind::none;
        Click click;
        bool keepsRunning = true;
    };

    // Frames from a run's first click to its click number `clicks` at `rate` Hz and `tempo`
    // beats per minute of `clicksPerBeat` clicks, rounded half up.
    static std::uint64_t framesToClick(std::uint64_t clicks, std::uint32_t rate, double tempo,
                                       std::uint32_t clicksPerBeat = 1) noexcept;
    // kMinTempo..kMaxTempo; not a number: kMinTempo.
    static double clampTempo(double tempo) noexcept;

    ClickSchedule() = default;
    ClickSchedule(double tempo, int beatsPerBar, const ClickPattern& pattern = {}) noexcept;

    // A run whose first click falls on `frame` (on `now` when that has passed). The sample rate
    // is learnt again from the first block (setSampleRate). A waiting change is dropped.
    void start(std::uint64_t frame, std::uint64_t now) noexcept;
    // No run; a waiting change is dropped.
    void end() noexcept;
    void dropChange() noexcept;
    // The stream counts from `frame` afresh: the next click falls there.
    void restartAt(std::uint64_t frame) noexcept;
    // The rate the frames count in. A new one re-anchors on the last click.
    void setSampleRate(std::uint32_t rate, std::uint64_t now) noexcept;

    // From the next click: it comes one new interval after the last one (or now, when that is
    // already past).
    void setTempo(double tempo, std::uint64_t now) noexcept;
    // From the next beat on (>= 1).
    void setBeatsPerBar(int beatsPerBar) noexcept;
    // Group starts at once; a new number of clicks per beat from the next beat, on the frame the
    // old division gave it (the beat under way drops its remaining clicks).
    void setPattern(const ClickPattern& pattern, std::uint64_t now) noexcept;
    // Waits for its frame, replacing any change waiting; applied by next().
    void changeAt(const Change& change) noexcept;
    // Moves the clicks not yet placed by `shift` frames, their count, beats and bars kept: the
    // bar line due on `expected` comes on `expected + shift`. False (nothing moved) when the
    // next bar line is no longer `expected`, a change waits, no block has been rendered yet, or
    // the next click would move before `now`.
    bool shiftAt(std::uint64_t expected, std::int64_t shift, std::uint64_t now) noexcept;

    // The next click or change in frames [blockStart, blockEnd), in order; call until none.
    // A change waiting for a frame at or before the next click takes over first; one that
    // silences the run before it holds every click back until its frame.
    Step next(std::uint64_t blockStart, std::uint64_t blockEnd) noexcept;

    bool running() const noexcept { return m_running; }
    double tempo() const noexcept { return m_tempo; }
    int beatsPerBar() const noexcept { return m_beatsPerBar; }
    const ClickPattern& pattern() const noexcept { return m_pattern; }
    std::uint32_t sampleRate() const noexcept { return m_rate; }
    std::uint64_t anchorFrame() const noexcept { return m_anchorFrame; }
    const std::optional<Change>& waitingChange() const noexcept { return m_change; }
    // The frame of click `clicks` counted from the anchor.
    std::uint64_t clickFrame(std::uint64_t clicks) const noexcept {
        return m_anchorFrame + clickOffset(clicks);
    }
    // The frame of the run's bar line `bars` after its next one, with no change waiting.
    std::uint64_t barLine(std::uint32_t bars) const noexcept;
    // The run's next two bar lines; while a change waits, those of the run that takes over on
    // its frame. None without a run, before its first block, or when the change ends it.
    std::optional<std::array<std::uint64_t, 2>> nextBarLines() const noexcept;

  private:
    // Inline, as every block asks them a few times over.
    std::uint64_t clickOffset(std::uint64_t clicks) const noexcept {
        return framesToClick(clicks, m_rate, m_tempo, clicksPerBeat());
    }
    std::uint32_t clicksPerBeat() const noexcept {
        return static_cast<std::uint32_t>(m_pattern.clicksPerBeat);
    }
    void reanchorAfterLastClick(std::uint64_t now) noexcept;
    void changeClicksPerBeat(std::uint32_t clicksPerBeat, std::uint64_t now) noexcept;
    void applyChange(std::uint64_t frame) noexcept;
    Click placeClick(std::uint64_t frame) noexcept;

    bool m_running = false;
    double m_tempo = 120;
    int m_beatsPerBar = 1;
    ClickPattern m_pattern;  // clicks per beat and subdivision level within their ranges
    std::uint32_t m_rate = 0;
    std::uint64_t m_anchorFrame = 0;
    std::uint64_t m_clicksSinceAnchor = 0;
    std::uint64_t m_lastClickFrame = 0;
    bool m_hasClicked = false;
    std::uint32_t m_nextTick = 0;
    std::uint32_t m_nextClickInBeat = 0;  // 0: the next click is a beat
    std::optional<Change> m_change;
};

}  // namespace velmora
