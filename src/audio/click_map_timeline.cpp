#include "audio/click_map_timeline.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "audio/click_schedule.h"

namespace velmora {
namespace {

// Bits of ClickPattern::groupStarts: beats past the 32nd never open a group, and no metre has
// more beats to the bar than that.
constexpr int kMaxBeatsPerBar = 32;

ClickMapSection withinRanges(ClickMapSection section) noexcept {
    section.bars = std::max<std::uint32_t>(1, section.bars);
    section.beatsPerBar = std::clamp(section.beatsPerBar, 1, kMaxBeatsPerBar);
    section.pattern.clicksPerBeat =
        std::clamp(section.pattern.clicksPerBeat, 1, ClickPattern::kMaxClicksPerBeat);
    section.bpm = ClickSchedule::clampTempo(section.bpm);
    section.bpmEnd = ClickSchedule::clampTempo(section.bpmEnd);
    return section;
}

bool steady(const ClickMapSection& section) noexcept {
    return section.bpm == section.bpmEnd;
}

// Beats per minute of the clicks that are beats: a metre of eighths plays them at twice the
// quarter-note tempo.
double beatTempo(const ClickMapSection& section, double bpm) noexcept {
    return section.eighthNotes ? 2 * bpm : bpm;
}

// The audio thread copies a plan to change it: that must never allocate.
static_assert(std::is_trivially_copyable_v<ClickMapTimeline>);

}  // namespace

ClickMapTimeline::ClickMapTimeline(std::span<const ClickMapSection> sections, std::uint32_t rate,
                                   std::uint64_t startFrame) noexcept
    : m_count(std::min(sections.size(), kMaxSections)), m_rate(rate) {
    for (std::size_t i = 0; i < m_count; ++i) m_sections[i] = withinRanges(sections[i]);
    layOut(0, 0, startFrame);
}

ClickMapTimeline ClickMapTimeline::continuedAt(std::size_t section, std::uint32_t bar,
                                               std::uint64_t frame) const noexcept {
    ClickMapTimeline plan = *this;
    if (section >= m_count) {
        plan.layOut(m_count, 0, frame);
        return plan;
    }
    const std::uint32_t within = std::min(bar, m_sections[section].bars - 1);
    plan.layOut(section, std::uint64_t{within} * clicksPerBar(section), frame);
    return plan;
}

ClickMapTimeline ClickMapTimeline::releasedAt(std::uint64_t frame) const noexcept {
    if (!m_hold) return *this;
    const std::size_t vamp = *m_hold;
    const std::uint64_t perPass = clicksInSection(vamp);
    const std::uint64_t first = firstClickOfPlan(vamp);
    const std::uint64_t index = firstClickFrom(frame);
    // Clicks into the plan's first pass of the vamp (which may begin mid-section) where a pass
    // ends: the next pass's first click, or the click on `frame` when a pass starts right there.
    std::uint64_t passEnd = perPass - first;
    if (index > m_firstIndex[vamp]) {
        const std::uint64_t inSection = first + (index - m_firstIndex[vamp]);
        passEnd =
            (inSection % perPass == 0 ? inSection : (inSection / perPass + 1) * perPass) - first;
    }
    return continuedAt(vamp + 1, 0, m_start[vamp] + offsetInPlan(vamp, passEnd));
}

std::optional<ClickMapTimeline::Click> ClickMapTimeline::click(std::uint64_t index) const noexcept {
    if (index >= clickCount()) return std::nullopt;
    const std::size_t section = sectionOfIndex(index);
    return clickAt(section, index - m_firstIndex[section]);
}

std::uint64_t ClickMapTimeline::firstClickFrom(std::uint64_t frame) const noexcept {
    for (std::size_t section = m_anchor; section < m_stop; ++section) {
        if (frame <= m_start[section]) return m_firstIndex[section];
        const std::uint64_t clicks = clicksInPlan(section);
        if (clicks != kEndless && frame > m_start[section] + offsetInPlan(section, clicks - 1))
            continue;
        return m_firstIndex[section] + firstClickInSectionFrom(section, frame);
    }
    return clickCount();
}

std::optional<ClickMapTimeline::BarLine> ClickMapTimeline::nextBarLine(
    std::uint64_t frame) const noexcept {
    for (std::uint64_t index = firstClickFrom(frame);; ++index) {
        const std::optional<Click> next = click(index);
        if (!next) break;
        if (next->isBarLine()) return BarLine{next->frame, next->section, next->bar, next->pass};
    }
    const std::optional<std::uint64_t> end = endFrame();
    if (!end || *end < frame) return std::nullopt;
    return BarLine{*end, static_cast<std::uint32_t>(m_count), 0, 0};
}

std::optional<std::uint64_t> ClickMapTimeline::sectionStart(std::size_t section) const noexcept {
    if (section < m_anchor || section >= m_stop) return std::nullopt;
    return m_start[section];
}

std::optional<std::uint64_t> ClickMapTimeline::endFrame() const noexcept {
    if (m_hold) return std::nullopt;
    return m_start[m_count];
}

std::uint64_t ClickMapTimeline::clickCount() const noexcept {
    return m_hold ? kEndless : m_firstIndex[m_count];
}

std::optional<std::size_t> ClickMapTimeline::heldVamp() const noexcept {
    return m_hold;
}

// Each section's start is the anchor plus the exact lengths before it, rounded once, so a long
// map does not drift by a rounding per section.
void ClickMapTimeline::layOut(std::size_t section, std::uint64_t firstClick,
                              std::uint64_t frame) noexcept {
    m_anchor = std::min(section, m_count);
    m_anchorClick = firstClick;
    m_hold.reset();
    double offset = 0;
    std::uint64_t index = 0;
    for (std::size_t i = m_anchor; i < m_count; ++i) {
        m_start[i] = frame + static_cast<std::uint64_t>(std::llround(offset));
        m_firstIndex[i] = index;
        if (m_sections[i].vamp) {
            m_hold = i;
            m_stop = i + 1;
            return;
        }
        offset += lengthFrom(i, firstClickOfPlan(i));
        index += clicksInSection(i) - firstClickOfPlan(i);
    }
    m_start[m_count] = frame + static_cast<std::uint64_t>(std::llround(offset));
    m_firstIndex[m_count] = index;
    m_stop = m_count;
}

std::uint64_t ClickMapTimeline::clicksPerBar(std::size_t section) const noexcept {
    const ClickMapSection& s = m_sections[section];
    return static_cast<std::uint64_t>(s.beatsPerBar) *
           static_cast<std::uint64_t>(s.pattern.clicksPerBeat);
}

std::uint64_t ClickMapTimeline::clicksInSection(std::size_t section) const noexcept {
    return m_sections[section].bars * clicksPerBar(section);
}

std::uint64_t ClickMapTimeline::firstClickOfPlan(std::size_t section) const noexcept {
    return section == m_anchor ? m_anchorClick : 0;
}

std::uint64_t ClickMapTimeline::clicksInPlan(std::size_t section) const noexcept {
    if (m_hold == section) return kEndless;
    return clicksInSection(section) - firstClickOfPlan(section);
}

// Counted from the section's own first click and less the frames to the plan's first one, so a
// plan entering a section at a later bar keeps the very frames the section has from its start.
std::uint64_t ClickMapTimeline::offsetInPlan(std::size_t section, std::uint64_t j) const noexcept {
    const ClickMapSection& s = m_sections[section];
    const std::uint64_t first = firstClickOfPlan(section);
    if (steady(s)) {
        const auto perBeat = static_cast<std::uint32_t>(s.pattern.clicksPerBeat);
        const double tempo = beatTempo(s, s.bpm);
        return ClickSchedule::framesToClick(first + j, m_rate, tempo, perBeat) -
               ClickSchedule::framesToClick(first, m_rate, tempo, perBeat);
    }
    // A held vamp's passes follow one another, each starting its change of tempo over.
    const std::uint64_t perPass = clicksInSection(section);
    const std::uint64_t inSection = first + j;
    const double passes = static_cast<double>(inSection / perPass);
    const double frames = passes * rampOffset(section, static_cast<double>(perPass)) +
                          rampOffset(section, static_cast<double>(inSection % perPass));
    return static_cast<std::uint64_t>(
        std::llround(frames) - std::llround(rampOffset(section, static_cast<double>(first))));
}

// The tempo moves in a straight line from the first click to the end of the section, counted
// in clicks: after x of the section's n clicks it is a + (b - a) x / n clicks per minute. The time
// to reach click x is the integral of 1 / tempo: 60 n / (b - a) * ln(1 + (b - a) x / (n a)) s.
double ClickMapTimeline::rampOffset(std::size_t section, double clicks) const noexcept {
    const ClickMapSection& s = m_sections[section];
    const double perBeat = s.pattern.clicksPerBeat;
    const double from = beatTempo(s, s.bpm) * perBeat;
    const double to = beatTempo(s, s.bpmEnd) * perBeat;
    const auto total = static_cast<double>(clicksInSection(section));
    const double secondsPerUnit = 60.0 * total / (to - from);
    return m_rate * secondsPerUnit * std::log1p((to - from) * clicks / (total * from));
}

double ClickMapTimeline::lengthFrom(std::size_t section, std::uint64_t firstClick) const noexcept {
    const ClickMapSection& s = m_sections[section];
    const std::uint64_t total = clicksInSection(section);
    if (steady(s)) {
        return static_cast<double>(total - firstClick) * m_rate * 60.0 /
               (beatTempo(s, s.bpm) * s.pattern.clicksPerBeat);
    }
    return rampOffset(section, static_cast<double>(total)) -
           rampOffset(section, static_cast<double>(firstClick));
}

std::size_t ClickMapTimeline::sectionOfIndex(std::uint64_t index) const noexcept {
    const auto begin = m_firstIndex.begin() + static_cast<std::ptrdiff_t>(m_anchor);
    const auto end = m_firstIndex.begin() + static_cast<std::ptrdiff_t>(m_stop);
    const auto after = std::upper_bound(begin, end, index);
    return static_cast<std::size_t>(after - m_firstIndex.begin()) - 1;
}

// The offsets grow with the click, so a search finds the first at or after the frame; a held
// vamp has no last click, and the search first doubles its way past the frame.
std::uint64_t ClickMapTimeline::firstClickInSectionFrom(std::size_t section,
                                                        std::uint64_t frame) const noexcept {
    const std::uint64_t target = frame - m_start[section];
    std::uint64_t low = 0;
    std::uint64_t high = clicksInPlan(section);
    if (high == kEndless) {
        high = 1;
        while (offsetInPlan(section, high - 1) < target) {
            low = high;
            high *= 2;
        }
    }
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (offsetInPlan(section, middle) < target)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

ClickMapTimeline::Click ClickMapTimeline::clickAt(std::size_t section,
                                                  std::uint64_t j) const noexcept {
    const ClickMapSection& s = m_sections[section];
    const std::uint64_t perPass = clicksInSection(section);
    const std::uint64_t inSection = firstClickOfPlan(section) + j;
    const std::uint64_t inPass = inSection % perPass;
    const std::uint64_t perBar = clicksPerBar(section);
    const auto perBeat = static_cast<std::uint64_t>(s.pattern.clicksPerBeat);
    const auto beat = static_cast<std::uint32_t>(inPass % perBar / perBeat);
    Click click;
    click.frame = m_start[section] + offsetInPlan(section, j);
    click.section = static_cast<std::uint32_t>(section);
    click.pass = static_cast<std::uint32_t>(inSection / perPass);
    click.bar = static_cast<std::uint32_t>(inPass / perBar);
    click.beatInBar = beat;
    click.clickInBeat = static_cast<std::uint32_t>(inPass % perBeat);
    click.opensGroup = beat != 0 && (s.pattern.groupStarts >> beat & 1U) != 0;
    return click;
}

}  // namespace velmora
