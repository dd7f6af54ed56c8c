#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "audio/click_map_timeline.h"

namespace velmora {

// A song's click map as the audio thread plays it: the clicks of the plan under way, block by
// block, and the plan that takes over on a bar line (the section after this one, this one from
// its first bar, another song's map) or the run of another song that follows it there.
//
// Holds its two plans as values, so changing course on a bar line copies a few KB and never
// allocates. Frames are stream frames; "now" is the first frame not yet rendered: a bar line
// before it has been placed already, so a change lands on the next one from there.
//
// Threads: the audio thread only.
class ClickMapPlayer {
  public:
    struct Step {
        enum class Kind : std::uint8_t {
            none,   // nothing more in the block
            click,  // `click` is placed
            ended,  // the map's end, on `endFrame`: nothing follows it
        };
        Kind kind = Kind::none;
        ClickMapTimeline::Click click;
        // Beats from the map's start; a click between beats carries its beat's.
        std::uint32_t tick = 0;
        std::uint64_t endFrame = 0;
    };

    // `map` from its first section, its first click on `frame` (on `now` when that has passed).
    void start(const ClickMapTimeline& map, std::uint64_t frame, std::uint64_t now) noexcept;
    void end() noexcept;
    // The map's clicks stop on `frame` (a bar line), where another run takes over: no end is
    // reported.
    void endAt(std::uint64_t frame) noexcept;
    // `map` from its first section takes over on `frame` (a bar line of this one).
    void continueWith(const ClickMapTimeline& map, std::uint64_t frame) noexcept;
    // On the next bar line from `now`: the section after the one under way (after the last, the
    // end of the map), or the one under way from its first bar. The latest command for a bar
    // line replaces one waiting; a run of another song waiting for it keeps the bar line.
    void nextSection(std::uint64_t now) noexcept;
    void restartSection(std::uint64_t now) noexcept;

    // The next click or change in frames [blockStart, blockEnd), in order; call until none.
    Step next(std::uint64_t blockStart, std::uint64_t blockEnd) noexcept;

    bool playing() const noexcept { return m_playing; }
    // After a click was placed: the frame of the next beat as the plan stands (the first beat of
    // the plan taking over on a bar line, or the map's end); none when the plan has no more.
    std::optional<std::uint64_t> nextBeatFrame() const noexcept;
    // Another run takes over on a bar line still to come.
    bool handsOver() const noexcept { return m_playing && m_takeover == Takeover::run; }
    // The next two bar lines on or after `from` (the end of the map included, repeated when no
    // other follows); none without a map or when another run takes over.
    std::optional<std::array<std::uint64_t, 2>> nextBarLines(std::uint64_t from) const noexcept;
    // The section that begins on the bar line closing `click`'s bar, as the plan stands: none
    // when the bar goes on in the same section or the map ends there.
    std::optional<std::uint32_t> sectionAfterBar(
        const ClickMapTimeline::Click& click) const noexcept;
    const ClickMapSection& section(std::uint32_t index) const noexcept {
        return m_plans[m_current].section(index);
    }

  private:
    enum class Takeover : std::uint8_t { none, plan, run };

    void continueAt(std::uint64_t now, bool restart) noexcept;
    const ClickMapTimeline& plan() const noexcept { return m_plans[m_current]; }
    ClickMapTimeline& waiting() noexcept { return m_plans[1 - m_current]; }
    const ClickMapTimeline& waiting() const noexcept { return m_plans[1 - m_current]; }

    std::array<ClickMapTimeline, 2> m_plans{};
    std::size_t m_current = 0;
    bool m_playing = false;
    std::uint64_t m_nextIndex = 0;  // into the current plan
    std::uint32_t m_nextTick = 0;
    Takeover m_takeover = Takeover::none;
    std::uint64_t m_takeoverFrame = 0;
    std::optional<std::uint32_t> m_lastSection;  // of the last click placed
};

}  // namespace velmora
