/*
 * Pins down the exact frame on which ClickGenerator starts each click, with no audio device
 * involved. A test initializes a generator, starts it with play(), and lets OfflineRender pull
 * audio through it in blocks of a chosen size; onsets() then gives the frames where clicks began,
 * counted over all run() calls together. Commands are given between two run() calls, so they take
 * effect from the next rendered block. Ticks are a second output: they are collected through the
 * signal, and deliverHeardTicks() has to be called before they are compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "click_generator_fixtures.h"

namespace velmora::test {
namespace {

// Where click k of a run started at `start` belongs, worked out in long double rather than the
// generator's integer arithmetic.
std::uint64_t idealOnset(std::uint64_t start, std::uint64_t k, std::uint32_t rate, int tempo) {
    // Multiplied out from the run's start and rounded once per click, so rounding never adds up.
    // At 97 per minute and 44100 Hz a beat is 27278.35 frames: click 1 belongs on 27278 and click
    // 2 on 54557, not on 2 * 27278 = 54556.
    const long double exact = static_cast<long double>(k) * rate * 60.0L / tempo;
    return start + static_cast<std::uint64_t>(std::llround(exact));
}

struct TimingCase {
    int tempo;
    std::uint32_t rate;
    std::uint32_t blockSize;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of TimingCase; without it a failing case would be shown as raw bytes.
void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.tempo << " per minute at " << c.rate << " Hz in blocks of " << c.blockSize;
}

class ClickOnsets : public ::testing::TestWithParam<TimingCase> {};

TEST_P(ClickOnsets, EveryClickLandsOnItsIdealFrame) {
    const TimingCase c = GetParam();
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, c.rate), {}, c.tempo, 1.0, true, 4,
                         static_cast<int>(c.rate));
    std::vector<int> ticks;
    QObject::connect(&generator, &ClickGenerator::tick, [&ticks](int t) { ticks.push_back(t); });
    generator.play();

    constexpr std::uint64_t kClicks = 9;
    OfflineRender render(generator, c.rate);
    // Ten frames past click 8 is enough to catch its onset and far short of click 9: the shortest
    // interval among the cases is 2756.25 frames (480 per minute at 22050 Hz).
    render.run(idealOnset(0, kClicks - 1, c.rate, c.tempo) + 10, c.blockSize);
    generator.deliverHeardTicks();

    const std::vector<std::uint64_t> onsets = render.onsets();
    // Fatal on a mismatch, because the loop below indexes onsets up to kClicks - 1.
    ASSERT_EQ(onsets.size(), kClicks);
    for (std::uint64_t k = 0; k < kClicks; ++k)
        EXPECT_EQ(onsets[k], idealOnset(0, k, c.rate, c.tempo)) << "click " << k;
    // Ticks number the clicks of the run and do not wrap at the bar: with four beats to the bar,
    // click 4 is tick 4.
    EXPECT_EQ(ticks, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// Mixes beats of whole frames (120 at 44100 Hz is 22050) with fractional ones (173 is 15294.80),
// and blocks of a single frame with blocks that a beat does not divide into, so that clicks also
// start in the middle of a block.
INSTANTIATE_TEST_SUITE_P(TemposRatesAndBlockSizes, ClickOnsets,
                         ::testing::Values(TimingCase{40, 44100, 1}, TimingCase{97, 44100, 7},
                                           TimingCase{120, 44100, 256}, TimingCase{173, 44100, 257},
                                           TimingCase{240, 44100, 4096}, TimingCase{173, 48000, 1},
                                           TimingCase{97, 48000, 333}, TimingCase{480, 22050, 31}));

// Frame 0 of the run is the first frame rendered after play(), here 1000, and not the first frame
// of the stream.
TEST(ClickGeneratorTiming, RunStartsAtTheBlockThatSeesPlay) {
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, 44100), {}, 120, 1.0, true, 4, 44100);
    OfflineRender render(generator, 44100);
    render.run(1000, 100);  // initialized but silent
    generator.play();
    render.run(30000, 100);
    EXPECT_EQ(render.onsets(), (std::vector<std::uint64_t>{1000, 1000 + 22050}));
}

TEST(ClickGeneratorTiming, TempoChangeAppliesFromTheNextClick) {
    constexpr std::uint32_t kRate = 44100;
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, kRate), {}, 120, 1.0, true, 4, kRate);
    generator.play();
    OfflineRender render(generator, kRate);
    render.run(3 * 22050 + 100, 64);  // clicks 0..3 at 120
    generator.setTempo(173);
    // Rendering resumes at 66250 and ends at 127439, just past the fourth click at the new tempo
    // (66150 + 61179 = 127329).
    render.run(idealOnset(0, 4, kRate, 173) + 10, 64);

    const std::uint64_t changeAt = 3 * 22050;
    std::vector<std::uint64_t> expected{0, 22050, 44100, changeAt};
    // The new tempo is counted from the last click sounded, 66150, and not from frame 66250 where
    // setTempo() came: the next click falls on 66150 + 15295 = 81445. k starts at 1 because
    // changeAt itself is already in the list.
    for (std::uint64_t k = 1; k <= 4; ++k) expected.push_back(idealOnset(changeAt, k, kRate, 173));
    EXPECT_EQ(render.onsets(), expected);
}

// The bar lines a recall can aim at: the running bars, and while a change waits for its bar line
// the bars of the run that takes over there, or none when the change ends the click.
TEST(ClickGeneratorTiming, BarLinesFollowAChangeWaitingForItsBarLine) {
    constexpr std::uint32_t kRate = 44100;
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, kRate), {}, 120, 1.0, true, 4, kRate);
    EXPECT_FALSE(generator.nextBarLines()) << "not running";
    generator.play();
    OfflineRender render(generator, kRate);
    render.run(30000, 64);
    using Lines = std::array<std::uint64_t, 2>;
    EXPECT_EQ(generator.nextBarLines(), Lines({88200, 176400}));

    generator.changeAt(88200, {.tempo = 97, .beatsPerBar = 6});
    // One block lets the generator take up the change while its bar line at 88200 is still far
    // ahead (position 30064), so the answer below describes a change that is still waiting.
    render.run(64, 64);
    const std::uint64_t newBar = 163670;  // round(6 * 44100 * 60 / 97)
    EXPECT_EQ(generator.nextBarLines(), Lines({88200, 88200 + newBar}));
    // Renders up to frame 88300, just inside the first 6-beat bar; the bar line at 88200 has
    // passed and drops out of the answer.
    render.run(88200 + 100 - render.position(), 64);
    EXPECT_EQ(generator.nextBarLines(), Lines({88200 + newBar, 88200 + 2 * newBar}));

    generator.changeAt(88200 + newBar, {.keepsRunning = false});
    render.run(64, 64);
    EXPECT_FALSE(generator.nextBarLines()) << "the click ends on the next bar line";
}

TEST(ClickGeneratorTiming, SpeedingUpPastTheDueClickSoundsItAtOnce) {
    constexpr std::uint32_t kRate = 44100;
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, kRate), {}, 40, 1.0, true, 4, kRate);
    generator.play();
    OfflineRender render(generator, kRate);
    render.run(30000, 100);   // click 0 at 0; the next would be at 66150
    generator.setTempo(240);  // one 240 interval (11025) after click 0 is already gone
    // The overdue click sounds on the first frame of this block, 30000, and only once: the 240
    // grid from click 0 (11025, 22050) is not caught up. Counting then goes on from 30000, giving
    // 41025 and 52050.
    render.run(30000, 100);
    EXPECT_EQ(render.onsets(),
              (std::vector<std::uint64_t>{0, 30000, 30000 + 11025, 30000 + 22050}));
}

TEST(ClickGeneratorTiming, AStreamCountingFromScratchRestartsTheRun) {
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, 44100), {}, 120, 1.0, true, 4, 44100);
    generator.play();
    // Two interleaved samples per frame, so block[0] is the first channel of the block's first
    // frame.
    std::vector<float> block(2 * 512, 0.0F);
    for (std::uint64_t first = 0; first < 30000; first += 512)
        generator.renderAdd(RenderBlock{block.data(), 512, first, 44100});
    // The loop reuses the buffer without clearing it, and its first block already put a click on
    // block[0]. Zeroing it makes the check below depend on the restarted block alone.
    std::fill(block.begin(), block.end(), 0.0F);
    generator.renderAdd(RenderBlock{block.data(), 512, 0, 44100});
    EXPECT_FLOAT_EQ(block[0], 0.5F);  // clicks again at once instead of waiting for frame 44100
}

TEST(ClickGeneratorTiming, StopEndsTheRunAndPlayStartsAFreshOne) {
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, 44100), {}, 120, 1.0, true, 4, 44100);
    std::vector<int> ticks;
    QObject::connect(&generator, &ClickGenerator::tick, [&ticks](int t) { ticks.push_back(t); });
    generator.play();
    OfflineRender render(generator, 44100);
    render.run(30000, 128);
    generator.deliverHeardTicks();
    generator.stop();
    // The stream keeps counting while the click is stopped, so the next play() starts its run on
    // frame 80000 with tick 0 again.
    render.run(50000, 128);
    generator.deliverHeardTicks();
    generator.play();
    render.run(30000, 128);
    generator.deliverHeardTicks();

    EXPECT_EQ(render.onsets(), (std::vector<std::uint64_t>{0, 22050, 80000, 80000 + 22050}));
    EXPECT_EQ(ticks, (std::vector<int>{0, 1, 0, 1}));
}

TEST(ClickGeneratorTiming, NothingSoundsWithoutInitializeOrAfterDestroy) {
    ClickGenerator generator;
    std::vector<int> ticks;
    QObject::connect(&generator, &ClickGenerator::tick, [&ticks](int t) { ticks.push_back(t); });
    generator.play();
    OfflineRender render(generator, 44100);
    render.run(50000, 256);
    generator.initialize(floatWav(kMainSound, 44100), {}, 120, 1.0, true, 4, 44100);
    generator.play();
    // No block is rendered between play() and destroy(), so a start that is still pending must be
    // dropped too.
    generator.destroy();
    generator.play();
    render.run(50000, 256);
    generator.deliverHeardTicks();
    EXPECT_TRUE(render.onsets().empty());
    EXPECT_TRUE(ticks.empty());
}

// A fractional tempo keeps each click on its ideal frame, counted from the run's start.
TEST(ClickGeneratorTiming, AFractionalTempoPlacesEveryClickOnItsFrame) {
    constexpr std::uint32_t kRate = 44100;
    constexpr double kTempo = 97.4;
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, kRate), {}, kTempo, 1.0, true, 4, kRate);
    generator.play();
    OfflineRender render(generator, kRate);
    render.run(40 * kRate, 500);
    const std::vector<std::uint64_t> onsets = render.onsets();
    // At 97.4 per minute, 40 seconds hold 65 clicks; the bound keeps the loop from passing on an
    // empty or cut-off list.
    ASSERT_GT(onsets.size(), 60U);
    // Worked out here because idealOnset() takes a whole tempo: 97.4 would become 97 and put click
    // 60 on 1636701 instead of 1629979.
    for (std::size_t k = 0; k < onsets.size(); ++k)
        EXPECT_EQ(onsets[k], static_cast<std::uint64_t>(std::llround(static_cast<long double>(k) *
                                                                     kRate * 60.0L / kTempo)))
            << "click " << k;
}

// Shifting the running click moves every click still to come by the same frames, ticks and
// bars going on; a shift against a bar line that is no longer the next one is ignored.
TEST(ClickGeneratorTiming, AShiftMovesTheClicksToComeAndDropsNone) {
    constexpr std::uint32_t kRate = 44100;
    struct Case {
        std::int64_t shift;
        std::uint32_t blockSize;
    };
    for (const Case c : {Case{14, 256}, Case{-14, 256}, Case{-300, 1}, Case{441, 4096}}) {
        ClickGenerator generator;
        generator.initialize(floatWav(kMainSound, kRate), {}, 120, 1.0, true, 4, kRate);
        std::vector<int> ticks;
        QObject::connect(&generator, &ClickGenerator::tick, [&](int t) { ticks.push_back(t); });
        generator.play();
        OfflineRender render(generator, kRate);
        // Stops at 23050, between click 1 and click 2 (44100), so even the shift of -300 moves
        // click 2 to a frame not yet rendered, 43800.
        render.run(22050 + 1000, c.blockSize);  // clicks 0 and 1 rendered
        const std::optional<std::array<std::uint64_t, 2>> bars = generator.nextBarLines();
        ASSERT_TRUE(bars.has_value());
        EXPECT_EQ((*bars)[0], 4U * 22050);
        // One frame off the next bar line is enough to make it stale; if it were obeyed, the
        // clicks below would land 1000 frames late.
        generator.shiftAt((*bars)[0] + 1, 1000);  // stale: ignored
        generator.shiftAt((*bars)[0], c.shift);
        // Ends at 155350: past click 7 with the largest shift (154791), and before click 8 with
        // the smallest (176100).
        render.run(6 * 22050, c.blockSize);
        generator.deliverHeardTicks();

        std::vector<std::uint64_t> expected{0, 22050};
        for (std::uint64_t k = 2; k < 8; ++k)
            expected.push_back(
                static_cast<std::uint64_t>(static_cast<std::int64_t>(k * 22050) + c.shift));
        EXPECT_EQ(render.onsets(), expected) << c.shift << " in blocks of " << c.blockSize;
        EXPECT_EQ(ticks, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << c.shift;
        // The first bar line has gone by, so the next one is beat 8; it carries the shift, as the
        // clicks do.
        EXPECT_EQ((*generator.nextBarLines())[0], static_cast<std::uint64_t>(8 * 22050 + c.shift));
    }
}

}  // namespace
}  // namespace velmora::test
