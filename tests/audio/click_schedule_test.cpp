#include "audio/click_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "models/metre.h"

namespace velmora::test {
namespace {

using Click = ClickSchedule::Click;
using Step = ClickSchedule::Step;

// One row of the printed table: what was run, how much of it was checked, what came out.
void printRow(const std::string& what, const std::string& checked, const std::string& result) {
    std::printf("| %-52s | %-18s | %s\n", what.c_str(), checked.c_str(), result.c_str());
}

// Where click k of a stretch anchored on `anchor` belongs, in long double rather than the
// schedule's integer arithmetic.
std::uint64_t closedForm(std::uint64_t anchor, std::uint64_t k, std::uint32_t rate, double tempo,
                         int clicksPerBeat = 1) {
    const long double exact = static_cast<long double>(k) * rate * 60.0L /
                              (static_cast<long double>(tempo) * clicksPerBeat);
    return anchor + static_cast<std::uint64_t>(std::llround(exact));
}

// Steps a schedule through blocks of random size the way the audio thread does, keeping every
// click it places.
class Stepper {
  public:
    Stepper(ClickSchedule& schedule, std::uint32_t rate, unsigned seed = 1,
            std::uint64_t position = 0)
        : m_schedule(schedule), m_rate(rate), m_random(seed), m_position(position) {}

    // Renders up to (not including) `frame`.
    void runTo(std::uint64_t frame) {
        while (m_position < frame) render(frame, kNoTarget);
    }
    // Renders until `count` more clicks have been placed; the last block ends right after the
    // last of them.
    void runClicks(std::size_t count) {
        const std::size_t target = m_clicks.size() + count;
        while (m_clicks.size() < target) render(kNoLimit, target);
    }

    std::uint64_t position() const { return m_position; }
    const std::vector<Click>& clicks() const { return m_clicks; }
    std::vector<std::uint64_t> framesFrom(std::size_t first) const {
        std::vector<std::uint64_t> frames;
        for (std::size_t i = first; i < m_clicks.size(); ++i) frames.push_back(m_clicks[i].frame);
        return frames;
    }
    std::size_t changesTaken() const { return m_changes; }

  private:
    static constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
    static constexpr std::size_t kNoTarget = std::numeric_limits<std::size_t>::max();

    // One block, up to `limit`, ended early once the clicks number `target`.
    void render(std::uint64_t limit, std::size_t target) {
        const std::uint64_t end = std::min<std::uint64_t>(limit, m_position + m_sizes(m_random));
        if (m_schedule.running()) m_schedule.setSampleRate(m_rate, m_position);
        for (;;) {
            const Step step = m_schedule.next(m_position, end);
            if (step.kind == Step::Kind::none) break;
            if (step.kind == Step::Kind::change) ++m_changes;
            if (step.kind != Step::Kind::click) continue;
            m_clicks.push_back(step.click);
            if (m_clicks.size() == target) {
                m_position = step.click.frame + 1;
                return;
            }
        }
        m_position = end;
    }

    ClickSchedule& m_schedule;
    std::uint32_t m_rate;
    std::mt19937 m_random;
    std::uniform_int_distribution<std::uint32_t> m_sizes{1, 1024};
    std::uint64_t m_position;
    std::vector<Click> m_clicks;
    std::size_t m_changes = 0;
};

ClickSchedule running(double tempo, int beatsPerBar, const ClickPattern& pattern = {}) {
    ClickSchedule schedule(tempo, beatsPerBar, pattern);
    schedule.start(0, 0);
    return schedule;
}

// ---- click frames ----------------------------------------------------------------------------

struct FramesCase {
    double tempo;
    std::uint32_t rate;
};

// 10 000 clicks in blocks of random size: each on its closed-form frame, so nothing drifts; an
// interval rounded once and added up would be far off by the end.
TEST(ClickScheduleTable, EveryClickOnItsClosedFormFrame) {
    constexpr std::size_t kClicks = 10'000;
    for (const FramesCase c :
         {FramesCase{120, 44100}, FramesCase{120, 48000}, FramesCase{97.4, 44100},
          FramesCase{97.4, 48000}, FramesCase{240, 44100}, FramesCase{240, 48000}}) {
        ClickSchedule schedule = running(c.tempo, 4);
        Stepper stepper(schedule, c.rate, static_cast<unsigned>(c.tempo * 10) + c.rate);
        stepper.runClicks(kClicks);
        std::int64_t worst = 0;
        std::size_t wrongTicks = 0;
        std::size_t askedOtherwise = 0;
        for (std::size_t k = 0; k < kClicks; ++k) {
            const Click& click = stepper.clicks()[k];
            const auto error =
                static_cast<std::int64_t>(click.frame - closedForm(0, k, c.rate, c.tempo));
            worst = std::max(worst, std::abs(error));
            wrongTicks += click.tick != k || !click.isBeat();
            // Asked rather than stepped, the value gives the same frame.
            askedOtherwise += schedule.clickFrame(k) != click.frame;
        }
        EXPECT_EQ(worst, 0) << c.tempo << " at " << c.rate;
        EXPECT_EQ(wrongTicks, 0U);
        EXPECT_EQ(askedOtherwise, 0U);
        const std::uint64_t last = stepper.clicks().back().frame;
        const std::uint64_t addedUp =
            (kClicks - 1) * ClickSchedule::framesToClick(1, c.rate, c.tempo);
        char what[64];
        std::snprintf(what, sizeof what, "click frames at %g/min, %u Hz", c.tempo, c.rate);
        printRow(what, std::to_string(kClicks) + " clicks",
                 "max error " + std::to_string(worst) + " frames; click 9999 on " +
                     std::to_string(last) +
                     " (a rounded interval added up: " + std::to_string(addedUp) + ")");
    }
}

// ---- tempo -----------------------------------------------------------------------------------

// A tempo sent between two clicks: the clicks placed keep the old spacing, the next comes one new
// interval after the last one, and the new spacing counts from there; sped up past the click
// due, the next click sounds at once.
TEST(ClickScheduleTable, ATempoChangeAppliesFromTheNextClick) {
    constexpr std::uint32_t kRate = 44100;
    {
        ClickSchedule schedule = running(120, 4);
        Stepper stepper(schedule, kRate);
        stepper.runClicks(4);  // 0, 22050, 44100, 66150
        stepper.runTo(70000);
        schedule.setTempo(173, stepper.position());
        stepper.runClicks(4);
        std::vector<std::uint64_t> expected{0, 22050, 44100, 66150};
        for (std::uint64_t k = 1; k <= 4; ++k) expected.push_back(closedForm(66150, k, kRate, 173));
        EXPECT_EQ(stepper.framesFrom(0), expected);
        printRow("tempo 120 -> 173 between clicks 3 and 4", "8 clicks",
                 "clicks 4.. on 66150 + round(k * 44100 * 60 / 173): " +
                     std::to_string(stepper.clicks()[4].frame) + ", " +
                     std::to_string(stepper.clicks()[5].frame));
    }
    {
        ClickSchedule schedule = running(40, 4);
        Stepper stepper(schedule, kRate);
        stepper.runTo(30000);  // click 0 at 0; the next would be at 66150
        schedule.setTempo(240, stepper.position());
        stepper.runClicks(3);
        EXPECT_EQ(stepper.framesFrom(0),
                  (std::vector<std::uint64_t>{0, 30000, 30000 + 11025, 30000 + 22050}));
        printRow("tempo 40 -> 240 once 240's click is past", "4 clicks",
                 "next click at once (" + std::to_string(stepper.clicks()[1].frame) +
                     "), then every 11025");
    }
}

// ---- metres ----------------------------------------------------------------------------------

struct MetreCase {
    Metre metre;
    std::vector<std::uint32_t> groupStarts;  // beats that open a later group
};

// Each metre with its groups as the metre table gives them: bar lines every bar's worth of clicks
// on their closed-form frames, as nextBarLines tells them ahead, and the accents of the groups.
TEST(ClickScheduleTable, EachMetreHasItsBarLinesAndGroupStarts) {
    constexpr std::uint32_t kRate = 48000;
    constexpr int kShownTempo = 100;
    constexpr int kBars = 8;
    const std::vector<MetreCase> cases = {
        {Metre::twoFour, {}},       {Metre::threeFour, {}},          {Metre::fourFour, {}},
        {Metre::fiveFour, {3}},     {Metre::sixEight, {3}},          {Metre::sevenEight, {2, 4}},
        {Metre::nineEight, {3, 6}}, {Metre::twelveEight, {3, 6, 9}},
    };
    for (const MetreCase& c : cases) {
        const MetreInfo& info = metreInfo(c.metre);
        const double tempo = info.eighthNotes ? 2 * kShownTempo : kShownTempo;
        const auto beats = static_cast<std::uint32_t>(info.beats);
        ClickSchedule schedule = running(tempo, info.beats, {groupStartBits(info.defaultGroups)});
        Stepper stepper(schedule, kRate, beats);
        std::size_t wrongBarLines = 0;
        std::size_t wrongAheadReadings = 0;
        std::vector<std::uint32_t> groupStartsSeen;
        for (std::uint32_t k = 0; k < kBars * beats; ++k) {
            stepper.runClicks(1);
            const Click& click = stepper.clicks().back();
            EXPECT_EQ(click.frame, closedForm(0, k, kRate, tempo));
            EXPECT_EQ(click.beatInBar, k % beats);
            wrongBarLines += click.isBarLine() != (k % beats == 0);
            if (click.opensGroup && k < beats) groupStartsSeen.push_back(click.beatInBar);
            EXPECT_EQ(click.opensGroup, std::find(c.groupStarts.begin(), c.groupStarts.end(),
                                                  click.beatInBar) != c.groupStarts.end());
            // The next two bar lines after this click, as a recall would read them.
            const std::uint64_t nextBar = (k / beats + 1) * beats;
            const auto ahead = schedule.nextBarLines();
            wrongAheadReadings += !ahead || (*ahead)[0] != closedForm(0, nextBar, kRate, tempo) ||
                                  (*ahead)[1] != closedForm(0, nextBar + beats, kRate, tempo);
        }
        EXPECT_EQ(wrongBarLines, 0U) << info.name;
        EXPECT_EQ(wrongAheadReadings, 0U) << info.name;
        EXPECT_EQ(groupStartsSeen, c.groupStarts) << info.name;
        std::string starts;
        for (const std::uint32_t beat : groupStartsSeen) starts += " " + std::to_string(beat);
        printRow(std::string(info.name) + " (" + groupsText(info.defaultGroups) + ") at " +
                     std::to_string(static_cast<int>(tempo)) + "/min, 48000 Hz",
                 std::to_string(kBars) + " bars",
                 "bar 1 on " + std::to_string(closedForm(0, beats, kRate, tempo)) +
                     "; group starts at beats" + (starts.empty() ? " (none)" : starts) +
                     "; bar lines ahead wrong " + std::to_string(wrongAheadReadings));
    }
}

// ---- divisions -------------------------------------------------------------------------------

// Eighths, triplets and sixteenths: the clicks evenly between the beats, the beats where they
// would be undivided, each click between them carrying its beat's tick.
TEST(ClickScheduleTable, DivisionsPlaceEvenClicksBetweenTheBeats) {
    constexpr std::uint32_t kRate = 44100;
    constexpr double kTempo = 97.4;
    for (const int perBeat : {2, 3, 4}) {
        ClickSchedule schedule = running(kTempo, 4, {0, perBeat, 0.5});
        Stepper stepper(schedule, kRate, static_cast<unsigned>(perBeat));
        constexpr std::size_t kClicks = 4000;
        stepper.runClicks(kClicks);
        std::size_t wrong = 0;
        std::size_t beatsOffTheirFrame = 0;
        for (std::size_t k = 0; k < kClicks; ++k) {
            const Click& click = stepper.clicks()[k];
            wrong += click.frame != closedForm(0, k, kRate, kTempo, perBeat) ||
                     click.clickInBeat != k % static_cast<std::size_t>(perBeat) ||
                     click.tick != k / static_cast<std::size_t>(perBeat);
            if (click.isBeat())
                beatsOffTheirFrame += click.frame != closedForm(0, click.tick, kRate, kTempo);
        }
        EXPECT_EQ(wrong, 0U) << perBeat;
        EXPECT_EQ(beatsOffTheirFrame, 0U) << perBeat;
        const char* name = perBeat == 2 ? "eighths" : perBeat == 3 ? "triplets" : "sixteenths";
        printRow(std::string(name) + " at 97.4/min, 44100 Hz", std::to_string(kClicks) + " clicks",
                 "misplaced " + std::to_string(wrong) + "; beats off the undivided grid " +
                     std::to_string(beatsOffTheirFrame) + "; second click on " +
                     std::to_string(stepper.clicks()[1].frame));
    }
}

// A new division sent inside a beat starts on the next beat, on the frame the old division gave
// it; the clicks left in the beat under way are dropped, and the bar lines stay put.
TEST(ClickScheduleTable, ADivisionChangeStartsOnTheNextBeat) {
    constexpr std::uint32_t kRate = 44100;
    ClickSchedule schedule = running(120, 3, {0, 3, 50});
    Stepper stepper(schedule, kRate);
    stepper.runClicks(5);  // beat 0 in thirds (0, 7350, 14700), beat 1 on 22050, then 29400
    const std::optional<std::array<std::uint64_t, 2>> barsBefore = schedule.nextBarLines();
    schedule.setPattern({0, 4, 50}, stepper.position());
    EXPECT_EQ(schedule.nextBarLines(), barsBefore);
    stepper.runClicks(5);
    EXPECT_EQ(stepper.framesFrom(3), (std::vector<std::uint64_t>{22050, 29400, 44100, 44100 + 5513,
                                                                 55125, 44100 + 16538, 66150}));
    EXPECT_EQ(stepper.clicks()[5].tick, 2U);
    EXPECT_TRUE(stepper.clicks()[5].isBeat());
    EXPECT_TRUE(stepper.clicks()[9].isBarLine());
    printRow("triplets -> sixteenths inside beat 1 of 3/4", "10 clicks",
             "click 36750 dropped; beat 2 on 44100, then every 5512.5; bar line on " +
                 std::to_string(stepper.clicks()[9].frame));
}

// ---- changes at a frame ----------------------------------------------------------------------

// A change waiting for a bar line: the old run's clicks up to it, then on its frame the click
// that is beat `beat` of the new metre at the new tempo, and the bar lines of the new run told
// ahead while it waits.
TEST(ClickScheduleTable, AChangeOnABarLineStartsOverOnTheBeatItNames) {
    constexpr std::uint32_t kRate = 44100;
    for (const int beat : {0, 2, 6}) {
        ClickSchedule schedule = running(120, 4);
        Stepper stepper(schedule, kRate, static_cast<unsigned>(beat));
        stepper.runTo(1000);
        constexpr std::uint64_t kBarLine = 88200;
        schedule.changeAt({.frame = kBarLine,
                           .tempo = 180,
                           .beatsPerBar = 7,
                           .pattern = {(1U << 2U) | (1U << 4U), 1, 0.5},
                           .beat = beat});
        const std::uint64_t firstNewBar =
            kBarLine + closedForm(0, static_cast<std::uint64_t>((7 - beat) % 7), kRate, 180);
        const std::uint64_t bar = closedForm(0, 7, kRate, 180);
        EXPECT_EQ(schedule.nextBarLines(),
                  (std::array<std::uint64_t, 2>{firstNewBar, firstNewBar + bar}));
        stepper.runClicks(4 + 8);
        const std::vector<Click>& clicks = stepper.clicks();
        EXPECT_EQ(stepper.framesFrom(0).at(3), 66150U) << "the old run up to the bar line";
        EXPECT_EQ(stepper.changesTaken(), 1U);
        EXPECT_EQ(clicks[4].frame, kBarLine);
        EXPECT_EQ(clicks[4].tick, static_cast<std::uint32_t>(beat));
        for (std::size_t k = 4; k < clicks.size(); ++k) {
            EXPECT_EQ(clicks[k].frame, closedForm(kBarLine, k - 4, kRate, 180));
            EXPECT_EQ(clicks[k].beatInBar, (static_cast<std::uint32_t>(beat) + k - 4) % 7);
            EXPECT_EQ(clicks[k].opensGroup, clicks[k].beatInBar == 2 || clicks[k].beatInBar == 4);
        }
        printRow("4/4 at 120 -> 7/8 (2+2+3) at 180, beat " + std::to_string(beat) + " on 88200",
                 "12 clicks",
                 "beat " + std::to_string(clicks[4].beatInBar) + " on 88200; next bar lines " +
                     std::to_string(firstNewBar) + ", " + std::to_string(firstNewBar + bar));
    }
}

// silentBefore moves the run onto another grid: nothing sounds between now and the change's
// frame, although the old run had clicks due there. Without it the old clicks play up to it;
// a change that ends the run leaves no clicks and no bar lines.
TEST(ClickScheduleTable, SilentBeforeHoldsEveryClickUntilTheChange) {
    constexpr std::uint32_t kRate = 44100;
    constexpr std::uint64_t kChange = 50000;  // off the old grid (0, 22050, 44100, 66150)
    std::vector<std::uint64_t> found[2];
    for (const bool silent : {false, true}) {
        ClickSchedule schedule = running(120, 4);
        Stepper stepper(schedule, kRate);
        stepper.runTo(10);
        schedule.changeAt(
            {.frame = kChange, .tempo = 60, .beatsPerBar = 4, .silentBefore = silent});
        stepper.runTo(kChange + 2 * 44100 + 1);
        found[silent] = stepper.framesFrom(0);
    }
    EXPECT_EQ(found[false], (std::vector<std::uint64_t>{0, 22050, 44100, kChange, kChange + 44100,
                                                        kChange + 2 * 44100}));
    EXPECT_EQ(found[true],
              (std::vector<std::uint64_t>{0, kChange, kChange + 44100, kChange + 2 * 44100}));
    printRow(
        "change on 50000, 120 -> 60, silentBefore", "2 s",
        "clicks 22050 and 44100 held back; first new click on " + std::to_string(found[true][1]));

    ClickSchedule ending = running(120, 4);
    Stepper stepper(ending, kRate);
    stepper.runTo(10);
    ending.changeAt({.frame = 88200, .keepsRunning = false});
    EXPECT_FALSE(ending.nextBarLines());
    stepper.runTo(5 * 44100);
    EXPECT_EQ(stepper.framesFrom(0), (std::vector<std::uint64_t>{0, 22050, 44100, 66150}));
    EXPECT_FALSE(ending.running());
    printRow("change on 88200 that ends the run", "5 s",
             "last click on 66150, no bar lines while it waits");
}

// ---- shifting the clicks to come -------------------------------------------------------------

struct ShiftCase {
    std::uint32_t rate;
    int sign;
};

// A fraction of a millisecond, earlier or later: the clicks not yet placed move by it, the bar
// line asked for lands on expected + shift, and every click is still there, in order.
TEST(ClickScheduleTable, ShiftAtMovesTheClicksToComeAndDropsNone) {
    for (const ShiftCase c :
         {ShiftCase{44100, +1}, ShiftCase{44100, -1}, ShiftCase{48000, +1}, ShiftCase{48000, -1}}) {
        const auto shift = static_cast<std::int64_t>(c.sign * std::lround(0.0003 * c.rate));
        ClickSchedule schedule = running(120, 4);
        Stepper stepper(schedule, c.rate);
        stepper.runClicks(6);  // into the second bar
        const std::uint64_t expected = (*schedule.nextBarLines())[0];
        ASSERT_TRUE(schedule.shiftAt(expected, shift, stepper.position()));
        EXPECT_EQ((*schedule.nextBarLines())[0], expected + static_cast<std::uint64_t>(shift));
        stepper.runClicks(10);
        const std::vector<Click>& moved = stepper.clicks();
        std::size_t off = 0;
        for (std::size_t k = 6; k < moved.size(); ++k) {
            off += moved[k].tick != k || moved[k].frame != closedForm(0, k, c.rate, 120) +
                                                               static_cast<std::uint64_t>(shift);
        }
        EXPECT_EQ(off, 0U);
        printRow("shiftAt " + std::to_string(shift) + " frames (0.3 ms) at " +
                     std::to_string(c.rate) + " Hz",
                 "10 clicks after it",
                 "bar line " + std::to_string(expected) + " -> " + std::to_string(moved[8].frame) +
                     "; ticks 6..15 all there; misplaced " + std::to_string(off));
    }
}

// A shift worked out from a reading that is no longer true is ignored, as is one while a change
// waits, one before the run's first block, and one that would move the next click into the past.
TEST(ClickScheduleTable, AStaleOrLateShiftIsIgnored) {
    constexpr std::uint32_t kRate = 44100;
    ClickSchedule schedule = running(120, 4);
    EXPECT_FALSE(schedule.shiftAt(88200, 13, 0)) << "no block rendered yet";
    Stepper stepper(schedule, kRate);
    stepper.runClicks(2);  // stops right after 22050
    const std::uint64_t barLine = (*schedule.nextBarLines())[0];
    const ClickSchedule before = schedule;

    EXPECT_FALSE(schedule.shiftAt(barLine - 22050, 13, stepper.position())) << "a bar ago";
    EXPECT_FALSE(schedule.shiftAt(barLine + 1, 13, stepper.position())) << "a frame off";
    EXPECT_FALSE(schedule.shiftAt(barLine, -30000, stepper.position())) << "into the past";
    ClickSchedule waiting = schedule;
    waiting.changeAt({.frame = barLine + 88200, .tempo = 120, .beatsPerBar = 4});
    EXPECT_FALSE(waiting.shiftAt(barLine, 13, stepper.position())) << "a change waits";

    ClickSchedule reference = before;
    Stepper stale(schedule, kRate, 7, stepper.position());
    Stepper untouched(reference, kRate, 7, stepper.position());
    stale.runTo(4 * 88200);
    untouched.runTo(4 * 88200);
    EXPECT_EQ(stale.framesFrom(0), untouched.framesFrom(0));
    EXPECT_EQ(stale.clicks().size(), 14U);
    printRow("shiftAt stale (a bar ago, a frame off), late, waiting", "4 bars",
             "all 4 ignored: the " + std::to_string(stale.clicks().size()) +
                 " clicks after as without them");
}

}  // namespace
}  // namespace velmora::test
