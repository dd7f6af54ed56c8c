#include "audio/click_schedule.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

// Bits of ClickPattern::groupStarts: beats past the 32nd never open a group.
constexpr std::uint32_t kGroupBits = 32;

ClickPattern withinRanges(ClickPattern pattern) noexcept {
    pattern.clicksPerBeat = std::clamp(pattern.clicksPerBeat, 1, ClickPattern::kMaxClicksPerBeat);
    pattern.subdivisionLevel =
        std::isnan(pattern.subdivisionLevel) ? 0.0 : std::clamp(pattern.subdivisionLevel, 0.0, 1.0);
    return pattern;
}

}  // namespace

// round(clicks * rate * 60 / (tempo * clicksPerBeat)), halves up, computed from the run's start
// rather than added up, so it stays exact however long the run. A whole tempo is counted in
// integers; a fractional one (a Link session's, a sound card's drift taken up) in extended
// precision.
std::uint64_t ClickSchedule::framesToClick(std::uint64_t clicks, std::uint32_t rate, double tempo,
                                           std::uint32_t clicksPerBeat) noexcept {
    const std::uint64_t numerator = clicks * rate * 60U;
    if (tempo == std::floor(tempo)) {
        const auto perMinute = static_cast<std::uint64_t>(tempo) * clicksPerBeat;
        return (2 * numerator + perMinute) / (2 * perMinute);
    }
    const long double frames =
        static_cast<long double>(numerator) / (static_cast<long double>(tempo) * clicksPerBeat);
    return static_cast<std::uint64_t>(std::floor(frames + 0.5L));
}

double ClickSchedule::clampTempo(double tempo) noexcept {
    if (std::isnan(tempo)) return kMinTempo;
    return std::clamp(tempo, static_cast<double>(kMinTempo), static_cast<double>(kMaxTempo));
}

ClickSchedule::ClickSchedule(double tempo, int beatsPerBar, const ClickPattern& pattern) noexcept
    : m_tempo(clampTempo(tempo)),
      m_beatsPerBar(std::max(1, beatsPerBar)),
      m_pattern(withinRanges(pattern)) {}

void ClickSchedule::start(std::uint64_t frame, std::uint64_t now) noexcept {
    m_change.reset();
    m_running = true;
    m_anchorFrame = std::max(now, frame);
    m_clicksSinceAnchor = 0;
    m_hasClicked = false;
    m_nextTick = 0;
    m_nextClickInBeat = 0;
    m_rate = 0;
}

void ClickSchedule::end() noexcept {
    m_running = false;
    m_change.reset();
}

void ClickSchedule::dropChange() noexcept {
    m_change.reset();
}

void ClickSchedule::restartAt(std::uint64_t frame) noexcept {
    m_anchorFrame = frame;
    m_clicksSinceAnchor = 0;
    m_hasClicked = false;
}

void ClickSchedule::setSampleRate(std::uint32_t rate, std::uint64_t now) noexcept {
    if (rate == m_rate) return;
    m_rate = rate;
    if (m_hasClicked) reanchorAfterLastClick(now);
}

void ClickSchedule::setTempo(double tempo, std::uint64_t now) noexcept {
    const double clamped = clampTempo(tempo);
    if (clamped == m_tempo) return;
    m_tempo = clamped;
    if (m_running && m_hasClicked) reanchorAfterLastClick(now);
}

void ClickSchedule::setBeatsPerBar(int beatsPerBar) noexcept {
    m_beatsPerBar = std::max(1, beatsPerBar);
}

void ClickSchedule::setPattern(const ClickPattern& pattern, std::uint64_t now) noexcept {
    const ClickPattern taken = withinRanges(pattern);
    changeClicksPerBeat(static_cast<std::uint32_t>(taken.clicksPerBeat), now);
    m_pattern = taken;
}

void ClickSchedule::changeAt(const Change& change) noexcept {
    Change taken = change;
    taken.tempo = clampTempo(change.tempo);
    taken.beatsPerBar = std::max(1, change.beatsPerBar);
    taken.beat = std::clamp(change.beat, 0, taken.beatsPerBar - 1);
    taken.pattern = withinRanges(change.pattern);
    m_change = taken;
}

bool ClickSchedule::shiftAt(std::uint64_t expected, std::int64_t shift,
                            std::uint64_t now) noexcept {
    if (!m_running || m_change || m_rate == 0) return false;
    if (barLine(0) != expected) return false;
    // Counted from the next click, so an earlier one is not moved as well; one that would now
    // fall before `now` is too late to move.
    const std::uint64_t nextClick = clickFrame(m_clicksSinceAnchor);
    if (shift < 0 && nextClick < now + static_cast<std::uint64_t>(-shift)) return false;
    m_anchorFrame = nextClick + static_cast<std::uint64_t>(shift);
    m_clicksSinceAnchor = 0;
    return true;
}

ClickSchedule::Step ClickSchedule::next(std::uint64_t blockStart, std::uint64_t blockEnd) noexcept {
    if (!m_running) return {};
    std::uint64_t nextClick = clickFrame(m_clicksSinceAnchor);
    if (nextClick < blockStart) {
        m_anchorFrame = blockStart;
        m_clicksSinceAnchor = 0;
        nextClick = blockStart;
    }
    if (m_change && (m_change->frame <= nextClick || m_change->silentBefore)) {
        if (m_change->frame < blockEnd) {
            const bool keepsRunning = m_change->keepsRunning;
            applyChange(std::max(m_change->frame, blockStart));
            return Step{Step::Kind::change, {}, keepsRunning};
        }
        if (m_change->silentBefore) return {};
    }
    if (nextClick >= blockEnd) return {};
    const Click click = placeClick(nextClick);
    m_lastClickFrame = nextClick;
    m_hasClicked = true;
    ++m_clicksSinceAnchor;
    return Step{Step::Kind::click, click, true};
}

std::uint64_t ClickSchedule::barLine(std::uint32_t bars) const noexcept {
    const auto beats = static_cast<std::uint32_t>(m_beatsPerBar);
    const std::uint32_t perBeat = clicksPerBeat();
    const std::uint32_t toBeat = (perBeat - m_nextClickInBeat) % perBeat;
    const std::uint64_t toBar =
        toBeat + std::uint64_t{(beats - m_nextTick % beats) % beats} * perBeat;
    return clickFrame(m_clicksSinceAnchor + toBar + std::uint64_t{bars} * beats * perBeat);
}

std::optional<std::array<std::uint64_t, 2>> ClickSchedule::nextBarLines() const noexcept {
    if (!m_running || m_rate == 0) return std::nullopt;
    if (!m_change) return std::array<std::uint64_t, 2>{barLine(0), barLine(1)};
    // The run that takes over on a waiting change's frame sets the bars from there on; a change
    // that ends the run leaves none.
    if (!m_change->keepsRunning) return std::nullopt;
    const auto beats = static_cast<std::uint64_t>(m_change->beatsPerBar);
    const auto toBar = (beats - static_cast<std::uint64_t>(m_change->beat) % beats) % beats;
    return std::array<std::uint64_t, 2>{
        m_change->frame + framesToClick(toBar, m_rate, m_change->tempo),
        m_change->frame + framesToClick(toBar + beats, m_rate, m_change->tempo)};
}

void ClickSchedule::reanchorAfterLastClick(std::uint64_t now) noexcept {
    m_anchorFrame = m_lastClickFrame;
    m_clicksSinceAnchor = 1;
    // Speeding up may put the next click in the past: it then sounds now and counts from here.
    if (clickFrame(1) < now) {
        m_anchorFrame = now;
        m_clicksSinceAnchor = 0;
    }
}

// The beat under way keeps its clicks; the next beat starts the new division, on the frame the
// old one gave it.
void ClickSchedule::changeClicksPerBeat(std::uint32_t perBeat, std::uint64_t now) noexcept {
    const std::uint32_t current = clicksPerBeat();
    if (perBeat == current) return;
    if (m_running && m_hasClicked && m_rate != 0) {
        const std::uint32_t toBeat = (current - m_nextClickInBeat) % current;
        m_anchorFrame = std::max(now, clickFrame(m_clicksSinceAnchor + toBeat));
        m_clicksSinceAnchor = 0;
        // Clicks left in the old beat are dropped: the next click is the beat.
        m_nextClickInBeat = 0;
    }
    m_pattern.clicksPerBeat = static_cast<int>(perBeat);
}

void ClickSchedule::applyChange(std::uint64_t frame) noexcept {
    const Change change = *m_change;
    m_change.reset();
    m_tempo = change.tempo;
    m_beatsPerBar = change.beatsPerBar;
    m_anchorFrame = frame;
    m_clicksSinceAnchor = 0;
    m_nextTick = static_cast<std::uint32_t>(change.beat);
    m_nextClickInBeat = 0;
    m_pattern = change.pattern;
    if (!change.keepsRunning) m_running = false;
}

ClickSchedule::Click ClickSchedule::placeClick(std::uint64_t frame) noexcept {
    const std::uint32_t inBeat = m_nextClickInBeat;
    m_nextClickInBeat = (inBeat + 1) % clicksPerBeat();
    // A click between beats belongs to the beat placed last.
    const std::uint32_t tick = inBeat == 0 ? m_nextTick++ : m_nextTick - 1;
    const std::uint32_t beat = tick % static_cast<std::uint32_t>(m_beatsPerBar);
    const bool opensGroup =
        beat != 0 && beat < kGroupBits && (m_pattern.groupStarts >> beat & 1U) != 0;
    return Click{frame, tick, inBeat, beat, opensGroup};
}

}  // namespace velmora
