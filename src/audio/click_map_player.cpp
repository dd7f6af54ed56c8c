#include "audio/click_map_player.h"

#include <algorithm>

namespace velmora {

void ClickMapPlayer::start(const ClickMapTimeline& map, std::uint64_t frame,
                           std::uint64_t now) noexcept {
    m_current = 0;
    m_plans[0] = map.continuedAt(0, 0, std::max(frame, now));
    m_playing = true;
    m_nextIndex = 0;
    m_nextTick = 0;
    m_takeover = Takeover::none;
    m_lastSection.reset();
}

void ClickMapPlayer::end() noexcept {
    m_playing = false;
    m_takeover = Takeover::none;
}

void ClickMapPlayer::endAt(std::uint64_t frame) noexcept {
    if (!m_playing) return;
    m_takeover = Takeover::run;
    m_takeoverFrame = frame;
}

void ClickMapPlayer::continueWith(const ClickMapTimeline& map, std::uint64_t frame) noexcept {
    if (!m_playing) return;
    waiting() = map.continuedAt(0, 0, frame);
    m_takeover = Takeover::plan;
    m_takeoverFrame = frame;
}

void ClickMapPlayer::nextSection(std::uint64_t now) noexcept {
    continueAt(now, false);
}

void ClickMapPlayer::restartSection(std::uint64_t now) noexcept {
    continueAt(now, true);
}

void ClickMapPlayer::continueAt(std::uint64_t now, bool restart) noexcept {
    if (!m_playing || m_takeover == Takeover::run) return;
    const std::optional<ClickMapTimeline::BarLine> line = plan().nextBarLine(now);
    if (!line) return;
    // The section under way is the one heard last; before the first click, the one to come.
    const std::uint32_t current = m_lastSection.value_or(line->section);
    const std::uint32_t target = restart ? current : current + 1;
    waiting() = plan().continuedAt(target, 0, line->frame);
    m_takeover = Takeover::plan;
    m_takeoverFrame = line->frame;
}

ClickMapPlayer::Step ClickMapPlayer::next(std::uint64_t blockStart,
                                          std::uint64_t blockEnd) noexcept {
    for (;;) {
        if (!m_playing) return {};
        const std::optional<ClickMapTimeline::Click> click = plan().click(m_nextIndex);
        // A plan without a click left has ended (a vamp never runs out of them).
        const std::uint64_t due = click ? click->frame : plan().endFrame().value_or(0);
        if (m_takeover != Takeover::none && m_takeoverFrame <= due) {
            if (m_takeoverFrame >= blockEnd) return {};
            if (m_takeover == Takeover::run) {
                end();
                return {};
            }
            m_current = 1 - m_current;
            m_nextIndex = 0;
            m_takeover = Takeover::none;
            continue;
        }
        if (due >= blockEnd) return {};
        if (!click) {
            end();
            return Step{Step::Kind::ended, {}, 0, std::max(due, blockStart)};
        }
        ++m_nextIndex;
        m_lastSection = click->section;
        const std::uint32_t tick = click->isBeat() ? m_nextTick++ : m_nextTick - 1;
        return Step{Step::Kind::click, *click, tick, 0};
    }
}

std::optional<std::uint64_t> ClickMapPlayer::nextBeatFrame() const noexcept {
    if (!m_playing) return std::nullopt;
    // A beat is divided into at most kMaxClicksPerBeat clicks: the next beat is that close.
    for (std::uint64_t index = m_nextIndex; index <= m_nextIndex + ClickPattern::kMaxClicksPerBeat;
         ++index) {
        const std::optional<ClickMapTimeline::Click> click = plan().click(index);
        const std::uint64_t frame = click ? click->frame : plan().endFrame().value_or(0);
        // A plan taking over on a bar line before it: its first beat is on that bar line.
        if (m_takeover != Takeover::none && m_takeoverFrame <= frame) return m_takeoverFrame;
        if (!click) return plan().endFrame();
        if (click->isBeat()) return frame;
    }
    return std::nullopt;
}

std::optional<std::array<std::uint64_t, 2>> ClickMapPlayer::nextBarLines(
    std::uint64_t from) const noexcept {
    if (!m_playing || m_takeover == Takeover::run) return std::nullopt;
    const bool switches = m_takeover == Takeover::plan;
    // The plan under way up to the bar line where the waiting one takes over, that one after.
    const auto lineFrom = [&](std::uint64_t frame) -> std::optional<ClickMapTimeline::BarLine> {
        if (!switches) return plan().nextBarLine(frame);
        if (frame <= m_takeoverFrame) {
            const std::optional<ClickMapTimeline::BarLine> line = plan().nextBarLine(frame);
            if (line && line->frame < m_takeoverFrame) return line;
            return waiting().nextBarLine(m_takeoverFrame);
        }
        return waiting().nextBarLine(frame);
    };
    const std::optional<ClickMapTimeline::BarLine> line = lineFrom(from);
    if (!line) return std::nullopt;
    const std::optional<ClickMapTimeline::BarLine> second = lineFrom(line->frame + 1);
    return std::array<std::uint64_t, 2>{line->frame, second ? second->frame : line->frame};
}

std::optional<std::uint32_t> ClickMapPlayer::sectionAfterBar(
    const ClickMapTimeline::Click& click) const noexcept {
    // A course changed on the bar line ahead: the bar leads into where it goes.
    if (m_takeover == Takeover::run && click.frame < m_takeoverFrame) return std::nullopt;
    if (m_takeover == Takeover::plan && click.frame < m_takeoverFrame) {
        const std::optional<ClickMapTimeline::Click> first = waiting().click(0);
        if (!first || !first->startsSection()) return std::nullopt;
        return first->section;
    }
    const ClickMapTimeline& p = plan();
    if (p.heldVamp() == click.section) return std::nullopt;
    if (click.bar + 1 != p.section(click.section).bars) return std::nullopt;
    if (click.section + 1 >= p.sectionCount()) return std::nullopt;
    return click.section + 1;
}

}  // namespace velmora
