#include "audio/click_map_timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace velmora::test {
namespace {

using Click = ClickMapTimeline::Click;

ClickMapSection steadySection(std::uint32_t bars, int beats, double bpm, bool eighths = false) {
    ClickMapSection section;
    section.bars = bars;
    section.beatsPerBar = beats;
    section.eighthNotes = eighths;
    section.bpm = section.bpmEnd = bpm;
    return section;
}

ClickMapSection rampSection(std::uint32_t bars, int beats, double bpm, double bpmEnd) {
    ClickMapSection section = steadySection(bars, beats, bpm);
    section.bpmEnd = bpmEnd;
    return section;
}

std::vector<Click> allClicks(const ClickMapTimeline& timeline) {
    std::vector<Click> clicks;
    for (std::uint64_t i = 0; const auto click = timeline.click(i); ++i) clicks.push_back(*click);
    return clicks;
}

// Seconds from a ramp's start to `beats` into it, integrated numerically (Simpson's rule over
// fine steps) rather than in closed form.
long double integratedSeconds(double from, double to, double totalBeats, double beats) {
    constexpr int kSteps = 20000;
    const auto tempo = [&](long double b) { return from + (to - from) * b / totalBeats; };
    const long double h = beats / kSteps;
    long double sum = 60.0L / tempo(0) + 60.0L / tempo(beats);
    for (int i = 1; i < kSteps; ++i) sum += (i % 2 ? 4 : 2) * 60.0L / tempo(i * h);
    return sum * h / 3;
}

// Whole-frame intervals, so every frame is known: 120 bpm is 22,050 frames at 44.1 kHz, 90 bpm
// 29,400, and a 7/8 bar at 100 clicks its eighths 13,230 apart.
TEST(ClickMapTimelineTest, SteadySectionsChangeMetreOnTheirBarLines) {
    ClickMapSection sevenEight = steadySection(2, 7, 100, true);
    sevenEight.pattern.groupStarts = 1U << 2 | 1U << 4;  // 2+2+3
    const std::vector<ClickMapSection> map = {steadySection(2, 4, 120), steadySection(1, 3, 90),
                                              sevenEight};
    const ClickMapTimeline timeline(map, 44100, 1000);
    const std::vector<Click> clicks = allClicks(timeline);
    ASSERT_EQ(clicks.size(), 8U + 3U + 14U);
    EXPECT_EQ(timeline.clickCount(), clicks.size());

    struct Expected {
        std::size_t index;
        std::uint64_t frame;
        std::uint32_t section, bar, beat;
        bool opensGroup;
    };
    const std::uint64_t third = 1000 + 8 * 22050 + 3 * 29400;
    const Expected table[] = {
        {0, 1000, 0, 0, 0, false},
        {5, 1000 + 5 * 22050, 0, 1, 1, false},
        {8, 1000 + 8 * 22050, 1, 0, 0, false},
        {10, 1000 + 8 * 22050 + 2 * 29400, 1, 0, 2, false},
        {11, third, 2, 0, 0, false},
        {13, third + 2 * 13230, 2, 0, 2, true},
        {15, third + 4 * 13230, 2, 0, 4, true},
        {16, third + 5 * 13230, 2, 0, 5, false},
        {18, third + 7 * 13230, 2, 1, 0, false},
        {24, third + 13 * 13230, 2, 1, 6, false},
    };
    for (const Expected& row : table) {
        SCOPED_TRACE(row.index);
        const Click& click = clicks[row.index];
        EXPECT_EQ(click.frame, row.frame);
        EXPECT_EQ(click.section, row.section);
        EXPECT_EQ(click.bar, row.bar);
        EXPECT_EQ(click.beatInBar, row.beat);
        EXPECT_EQ(click.opensGroup, row.opensGroup);
    }
    EXPECT_EQ(timeline.sectionStart(1), 1000 + 8 * 22050);
    EXPECT_EQ(timeline.sectionStart(2), third);
    EXPECT_EQ(timeline.endFrame(), third + 14 * 13230);
    EXPECT_FALSE(timeline.click(clicks.size()));
}

// A fractional interval (130 bpm: 20,353.85 frames; eighths of it at 48 kHz) never drifts: the
// last click of 999 bars is where the closed form puts it, and so is every division.
TEST(ClickMapTimelineTest, LongSteadySectionsKeepEveryClickOnItsExactFrame) {
    struct Case {
        std::uint32_t rate;
        double bpm;
        int clicksPerBeat;
    };
    for (const Case& row : {Case{44100, 130, 1}, Case{48000, 133, 2}, Case{44100, 97, 3}}) {
        SCOPED_TRACE(row.bpm);
        ClickMapSection section = steadySection(999, 4, row.bpm);
        section.pattern.clicksPerBeat = row.clicksPerBeat;
        const std::vector<ClickMapSection> map = {section, steadySection(1, 4, 120)};
        const ClickMapTimeline timeline(map, row.rate, 0);
        const std::uint64_t clicks = 999ULL * 4 * static_cast<std::uint64_t>(row.clicksPerBeat);
        for (const std::uint64_t k : {std::uint64_t{1}, std::uint64_t{777}, clicks - 1}) {
            const long double exact = k * row.rate * 60.0L / (row.bpm * row.clicksPerBeat);
            EXPECT_EQ(timeline.click(k)->frame, static_cast<std::uint64_t>(std::llround(exact)));
        }
        const Click last = *timeline.click(clicks - 1);
        EXPECT_EQ(last.bar, 998U);
        EXPECT_EQ(last.beatInBar, 3U);
        EXPECT_EQ(last.clickInBeat, static_cast<std::uint32_t>(row.clicksPerBeat - 1));
        const long double end = clicks * row.rate * 60.0L / (row.bpm * row.clicksPerBeat);
        EXPECT_EQ(timeline.sectionStart(1), static_cast<std::uint64_t>(std::llround(end)));
    }
}

// The tempo moves steadily through the ramp, within each beat too; every click is the time that
// moving tempo takes to reach it, rounded once, and the next section starts where it ends.
TEST(ClickMapTimelineTest, RampsPlaceEachClickWhereTheMovingTempoReachesIt) {
    struct Case {
        std::uint32_t bars;
        double from, to;
        int clicksPerBeat;
    };
    for (const Case& row : {Case{2, 120, 140, 1}, Case{2, 140, 80, 1}, Case{1, 60, 240, 1},
                            Case{16, 90, 91, 2}, Case{4, 200, 100, 3}}) {
        SCOPED_TRACE(testing::Message() << row.from << "-" << row.to);
        ClickMapSection ramp = rampSection(row.bars, 4, row.from, row.to);
        ramp.pattern.clicksPerBeat = row.clicksPerBeat;
        const std::vector<ClickMapSection> map = {steadySection(1, 4, 120), ramp,
                                                  steadySection(1, 4, row.to)};
        const ClickMapTimeline timeline(map, 44100, 500);
        const std::uint64_t rampStart = 500 + 4 * 22050;
        ASSERT_EQ(timeline.sectionStart(1), rampStart);
        const double beats = row.bars * 4.0;
        const std::uint64_t clicks =
            row.bars * 4ULL * static_cast<std::uint64_t>(row.clicksPerBeat);
        std::uint64_t previousInterval = 0;
        for (std::uint64_t k = 0; k < clicks; ++k) {
            const Click click = *timeline.click(4 + k);
            const double beat = static_cast<double>(k) / row.clicksPerBeat;
            const long double seconds = integratedSeconds(row.from, row.to, beats, beat);
            EXPECT_NEAR(static_cast<double>(click.frame - rampStart),
                        static_cast<double>(seconds * 44100), 0.51)
                << k;
            EXPECT_EQ(click.section, 1U);
            if (k > 0) {
                const std::uint64_t interval = click.frame - timeline.click(3 + k)->frame;
                if (k > 1 && row.clicksPerBeat == 1) {
                    // Slowing down lengthens every beat, speeding up shortens it.
                    EXPECT_EQ(interval > previousInterval, row.to < row.from) << k;
                }
                previousInterval = interval;
            }
        }
        const auto end = static_cast<double>(
            500 + 4 * 22050 + integratedSeconds(row.from, row.to, beats, beats) * 44100);
        EXPECT_NEAR(static_cast<double>(*timeline.sectionStart(2)), end, 0.51);
        // The section after continues at the ramp's final tempo from its own start.
        const std::uint64_t after = *timeline.sectionStart(2);
        EXPECT_EQ(timeline.click(4 + clicks + 1)->frame - after,
                  std::llround(44100 * 60.0 / row.to));
    }
}

TEST(ClickMapTimelineTest, TheMapEndsAfterTheLastBar) {
    const std::vector<ClickMapSection> map = {steadySection(1, 3, 120)};
    const ClickMapTimeline timeline(map, 44100, 100);
    const std::uint64_t end = 100 + 3 * 22050;
    EXPECT_EQ(timeline.endFrame(), end);
    EXPECT_EQ(timeline.firstClickFrom(100 + 2 * 22050 + 1), timeline.clickCount());
    EXPECT_FALSE(timeline.click(timeline.firstClickFrom(end)));
    const auto lastBarLine = timeline.nextBarLine(100 + 1);
    ASSERT_TRUE(lastBarLine);
    EXPECT_EQ(lastBarLine->frame, end);
    EXPECT_EQ(lastBarLine->section, 1U);  // past the last section: the end
    EXPECT_FALSE(timeline.nextBarLine(end + 1));

    const ClickMapTimeline empty;
    EXPECT_EQ(empty.clickCount(), 0U);
    EXPECT_FALSE(empty.click(0));
    EXPECT_EQ(ClickMapTimeline({}, 44100, 5).endFrame(), 5U);
}

TEST(ClickMapTimelineTest, FindsTheFirstClickFromAnyFrame) {
    const std::vector<ClickMapSection> map = {steadySection(2, 4, 130), rampSection(2, 3, 90, 150),
                                              steadySection(1, 7, 100, true)};
    const ClickMapTimeline timeline(map, 48000, 321);
    const std::vector<Click> clicks = allClicks(timeline);
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        EXPECT_EQ(timeline.firstClickFrom(clicks[i].frame), i);
        EXPECT_EQ(timeline.firstClickFrom(clicks[i].frame - 1), i);
        EXPECT_EQ(timeline.firstClickFrom(clicks[i].frame + 1), i + 1);
    }
    EXPECT_EQ(timeline.firstClickFrom(0), 0U);
}

// Restarting a section, jumping to the next, or entering one at a later bar all lay the map out
// again from a bar line: the clicks from there are the section's own, moved onto that frame.
TEST(ClickMapTimelineTest, ASectionCanBeRestartedOrLeftOnABarLine) {
    const std::vector<ClickMapSection> map = {steadySection(2, 4, 120), rampSection(3, 3, 100, 130),
                                              steadySection(2, 7, 110, true)};
    const ClickMapTimeline timeline(map, 44100, 0);
    const std::vector<Click> original = allClicks(timeline);
    const auto shiftedFrom = [&](std::size_t firstOriginal, std::uint64_t frame) {
        std::vector<std::uint64_t> frames;
        for (std::size_t i = firstOriginal; i < original.size(); ++i)
            frames.push_back(original[i].frame - original[firstOriginal].frame + frame);
        return frames;
    };
    const auto framesOf = [](const ClickMapTimeline& plan) {
        std::vector<std::uint64_t> frames;
        for (const Click& click : allClicks(plan)) frames.push_back(click.frame);
        return frames;
    };

    // Mid-way through the ramp's second bar: its next bar line is bar 2 of section 1.
    const std::uint64_t midRamp = original[8 + 4].frame + 7;
    const auto barLine = timeline.nextBarLine(midRamp);
    ASSERT_TRUE(barLine);
    EXPECT_EQ(barLine->section, 1U);
    EXPECT_EQ(barLine->bar, 2U);
    EXPECT_EQ(barLine->frame, original[8 + 6].frame);

    const ClickMapTimeline restarted = timeline.continuedAt(1, 0, barLine->frame);
    EXPECT_EQ(framesOf(restarted), shiftedFrom(8, barLine->frame));
    EXPECT_EQ(restarted.click(0)->section, 1U);
    EXPECT_TRUE(restarted.click(0)->startsSection());
    EXPECT_EQ(restarted.sectionStart(0), std::nullopt);

    const ClickMapTimeline jumped = timeline.continuedAt(2, 0, barLine->frame);
    EXPECT_EQ(framesOf(jumped), shiftedFrom(8 + 9, barLine->frame));
    EXPECT_EQ(jumped.click(0)->section, 2U);

    // Entering the ramp at its second bar keeps the ramp's own timing from there.
    const ClickMapTimeline entered = timeline.continuedAt(1, 1, 5000);
    EXPECT_EQ(framesOf(entered), shiftedFrom(8 + 3, 5000));
    EXPECT_EQ(entered.click(0)->bar, 1U);

    const ClickMapTimeline stopped = timeline.continuedAt(3, 0, barLine->frame);
    EXPECT_EQ(stopped.clickCount(), 0U);
    EXPECT_EQ(stopped.endFrame(), barLine->frame);
}

// A vamp holds the map: it plays pass after pass until released, and the map goes on after the
// pass under way when it is.
TEST(ClickMapTimelineTest, AVampRepeatsUntilReleased) {
    ClickMapSection vamp = steadySection(2, 4, 100);  // 26,460 frames a beat
    vamp.vamp = true;
    ClickMapSection rampVamp = rampSection(1, 4, 100, 120);
    rampVamp.vamp = true;
    const std::vector<ClickMapSection> map = {steadySection(1, 4, 120), vamp,
                                              steadySection(1, 3, 120), rampVamp};
    const ClickMapTimeline timeline(map, 44100, 0);
    const std::uint64_t vampStart = 4 * 22050;
    const std::uint64_t pass = 8 * 26460;
    EXPECT_EQ(timeline.heldVamp(), 1U);
    EXPECT_EQ(timeline.endFrame(), std::nullopt);
    EXPECT_EQ(timeline.clickCount(), ClickMapTimeline::kEndless);

    const Click thirdPass = *timeline.click(4 + 2 * 8 + 5);
    EXPECT_EQ(thirdPass.section, 1U);
    EXPECT_EQ(thirdPass.pass, 2U);
    EXPECT_EQ(thirdPass.bar, 1U);
    EXPECT_EQ(thirdPass.frame, vampStart + 2 * pass + 5 * 26460);
    EXPECT_EQ(timeline.firstClickFrom(vampStart + 1000 * pass), 4 + 1000 * 8U);
    const auto barLine = timeline.nextBarLine(vampStart + 40 * pass + 1);
    ASSERT_TRUE(barLine);
    EXPECT_EQ(barLine->frame, vampStart + 40 * pass + 4 * 26460);
    EXPECT_EQ(barLine->pass, 40U);

    // Released in its third pass: the next section starts when that pass ends.
    const ClickMapTimeline released = timeline.releasedAt(vampStart + 2 * pass + 3);
    const std::uint64_t after = vampStart + 3 * pass;
    EXPECT_EQ(released.sectionStart(2), after);
    EXPECT_EQ(released.click(0)->frame, after);
    EXPECT_EQ(released.click(0)->section, 2U);
    // ... on a pass's first click, that pass does not start.
    EXPECT_EQ(timeline.releasedAt(vampStart + 2 * pass).sectionStart(2), vampStart + 2 * pass);
    // ... and before the vamp is reached, it plays once.
    EXPECT_EQ(timeline.releasedAt(10).sectionStart(2), vampStart + pass);

    // The next vamp, a ramp, holds again; each pass starts its change of tempo over.
    EXPECT_EQ(released.heldVamp(), 3U);
    const std::uint64_t rampStart = after + 3 * 22050;
    const std::uint64_t firstPassEnd = released.click(3 + 4)->frame;
    EXPECT_EQ(released.click(3 + 4)->pass, 1U);
    for (std::uint64_t beat = 0; beat < 4; ++beat)
        EXPECT_NEAR(static_cast<double>(released.click(3 + 4 + beat)->frame - firstPassEnd),
                    static_cast<double>(released.click(3 + beat)->frame - rampStart), 1.0);
    const ClickMapTimeline done = released.releasedAt(firstPassEnd + 1);
    EXPECT_EQ(done.clickCount(), 0U);
    EXPECT_NEAR(static_cast<double>(*done.endFrame() - rampStart),
                2.0 * static_cast<double>(firstPassEnd - rampStart), 1.0);
}

TEST(ClickMapTimelineTest, OutOfRangeValuesAreBroughtIn) {
    ClickMapSection odd = steadySection(0, 0, 120);
    odd.pattern.clicksPerBeat = 9;
    const std::vector<ClickMapSection> map = {odd};
    const ClickMapTimeline timeline(map, 44100, 0);
    EXPECT_EQ(timeline.clickCount(), 4U);  // one bar of one beat, four clicks to the beat
    EXPECT_EQ(timeline.click(1)->frame, 22050U / 4 + 1);  // 5512.5 rounds up
    const std::vector<ClickMapSection> many(70, steadySection(1, 4, 120));
    EXPECT_EQ(ClickMapTimeline(many, 44100, 0).sectionCount(), ClickMapTimeline::kMaxSections);
}

}  // namespace
}  // namespace velmora::test
