#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "audio/click_map_section.h"

namespace velmora {

// Where every click of a song's click map falls, as a value: which section, bar and beat each
// click is, the bar lines, the section starts and the end of the map. Plain arithmetic on a
// fixed table of at most kMaxSections sections: copyable, no allocation, no threads, so the audio
// thread can hold two of them (the plan playing and the one taking over) and a test can hold one.
//
// A timeline is a plan laid out from an anchor: section `s`, bar `b` begins on frame F, and the
// sections after it follow in order. A vamp section at or after the anchor holds the plan: it
// repeats for ever, and what follows it is only reached through releasedAt. Repeating, restarting
// or leaving a section is a new plan made with continuedAt on a bar line; the old plan's clicks
// stand until that frame, the new plan's from there.
//
// Frames are stream frames at sampleRate(). Each section of the plan starts on a whole frame
// worked out from the anchor (the exact lengths of the sections before it added up, rounded
// once), and each click from its section's start in closed form: for a steady tempo click k lies
// round(k * fs * 60 / clickTempo) after it; for a change of tempo the integral of the moving
// tempo up to the click, in double, rounded once per click. Nothing rounded is added up.
class ClickMapTimeline {
  public:
    static constexpr std::size_t kMaxSections = 64;

    struct Click {
        std::uint64_t frame = 0;
        std::uint32_t section = 0;  // index into the map
        std::uint32_t pass = 0;     // 0 the first time through; a held vamp counts its repeats
        std::uint32_t bar = 0;      // within the section, from 0
        std::uint32_t beatInBar = 0;
        std::uint32_t clickInBeat = 0;  // 0: the beat itself
        bool opensGroup = false;        // a beat that opens a group after the bar's first

        bool isBeat() const noexcept { return clickInBeat == 0; }
        bool isBarLine() const noexcept { return isBeat() && beatInBar == 0; }
        bool startsSection() const noexcept { return isBarLine() && bar == 0; }
    };

    // A bar line of the plan. `section` == sectionCount(): the end of the map.
    struct BarLine {
        std::uint64_t frame = 0;
        std::uint32_t section = 0;
        std::uint32_t bar = 0;
        std::uint32_t pass = 0;
    };

    // No sections: nothing clicks, and the map ends on frame 0.
    ClickMapTimeline() = default;
    // The map from its first section, whose first click falls on `startFrame`. Sections past
    // kMaxSections are left out; values out of range are brought in (at least one bar and one
    // beat, 1 to 4 clicks per beat, tempos as ClickSchedule::clampTempo). `rate` > 0.
    ClickMapTimeline(std::span<const ClickMapSection> sections, std::uint32_t rate,
                     std::uint64_t startFrame) noexcept;

    // The same map with bar `bar` of section `section` on `frame`: the section repeats, restarts
    // or is jumped to there. A section past the last ends the map on `frame`; a bar past the
    // section's last is its last.
    ClickMapTimeline continuedAt(std::size_t section, std::uint32_t bar,
                                 std::uint64_t frame) const noexcept;
    // The held vamp ends with the pass under way at `frame` (the first pass to end at or after
    // it) and the map goes on after it. Without a held vamp, the same plan.
    ClickMapTimeline releasedAt(std::uint64_t frame) const noexcept;

    // Click `index` of the plan, counted from its anchor; none past the end of the map.
    std::optional<Click> click(std::uint64_t index) const noexcept;
    // The index of the plan's first click on or after `frame` (clickCount() when none is left).
    std::uint64_t firstClickFrom(std::uint64_t frame) const noexcept;
    // The plan's first bar line on or after `frame`, the end of the map included; none once the
    // map has ended.
    std::optional<BarLine> nextBarLine(std::uint64_t frame) const noexcept;

    // Where section `section` begins in the plan (its first pass); none for a section before the
    // anchor or after a held vamp.
    std::optional<std::uint64_t> sectionStart(std::size_t section) const noexcept;
    // The frame after the last bar of the last section: the click stops there. None while a
    // vamp holds the plan.
    std::optional<std::uint64_t> endFrame() const noexcept;
    // The plan's clicks from its anchor to the end; kEndless while a vamp holds.
    static constexpr std::uint64_t kEndless = UINT64_MAX;
    std::uint64_t clickCount() const noexcept;
    std::optional<std::size_t> heldVamp() const noexcept;

    std::size_t sectionCount() const noexcept { return m_count; }
    const ClickMapSection& section(std::size_t index) const noexcept { return m_sections[index]; }
    std::uint32_t sampleRate() const noexcept { return m_rate; }

  private:
    void layOut(std::size_t section, std::uint64_t firstClick, std::uint64_t frame) noexcept;
    std::uint64_t clicksInSection(std::size_t section) const noexcept;
    std::uint64_t clicksPerBar(std::size_t section) const noexcept;
    // The clicks of `section` the plan plays (kEndless for a held vamp).
    std::uint64_t clicksInPlan(std::size_t section) const noexcept;
    // Frames from the section's start in the plan to its click `j` in the plan.
    std::uint64_t offsetInPlan(std::size_t section, std::uint64_t j) const noexcept;
    // Frames from a pass's first click to the point `clicks` into it, in double.
    double rampOffset(std::size_t section, double clicks) const noexcept;
    double lengthFrom(std::size_t section, std::uint64_t firstClick) const noexcept;
    std::uint64_t firstClickOfPlan(std::size_t section) const noexcept;
    std::size_t sectionOfIndex(std::uint64_t index) const noexcept;
    std::uint64_t firstClickInSectionFrom(std::size_t section, std::uint64_t frame) const noexcept;
    Click clickAt(std::size_t section, std::uint64_t j) const noexcept;

    std::array<ClickMapSection, kMaxSections> m_sections{};
    std::size_t m_count = 0;
    std::uint32_t m_rate = 0;
    std::size_t m_anchor = 0;           // the plan's first section
    std::uint64_t m_anchorClick = 0;    // its first click in the plan, from the section's start
    std::size_t m_stop = 0;             // one past the plan's last section laid out
    std::optional<std::size_t> m_hold;  // the vamp holding the plan
    // For sections m_anchor..m_stop - 1: their first frame in the plan and the plan's count of
    // clicks before them; without a hold, entry m_count holds the end of the map.
    std::array<std::uint64_t, kMaxSections + 1> m_start{};
    std::array<std::uint64_t, kMaxSections + 1> m_firstIndex{};
};

}  // namespace velmora
