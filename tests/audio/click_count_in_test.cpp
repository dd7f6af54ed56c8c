// The spoken count-in replaces the clicks of each run's first bar, word n on beat n from its
// first sample, on the click's side only; then the clicks go on.
#include <gtest/gtest.h>

#include <vector>

#include "click_generator_fixtures.h"

namespace velmora::test {
namespace {

constexpr std::uint32_t kRate = 44100;

// Word n is 300 frames at the level 0.1 * (n + 1): its value names it.
QList<QByteArray> numberedWords(int count) {
    QList<QByteArray> words;
    for (int n = 0; n < count; ++n)
        words << floatWav(std::vector<float>(300, 0.1F * static_cast<float>(n + 1)), kRate);
    return words;
}

struct CountCase {
    int beatsPerBar;
    int tempo;
    std::uint32_t block;
};

class CountIn : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountIn, EachBeatOfTheFirstBarSaysItsNumberOnTheClicksSide) {
    const CountCase c = GetParam();
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, kRate), floatWav(kAccentSound, kRate), c.tempo, 1.0,
                         true, c.beatsPerBar, kRate);
    generator.setCountIn(numberedWords(6));
    generator.setRoute(-1.0, 0);
    generator.play();
    OfflineRender render(generator, kRate);
    const auto tempo = static_cast<std::uint64_t>(c.tempo);
    // Click k of the run: k * fs * 60 / tempo frames in, rounded half up.
    const auto onsetOf = [&](std::uint64_t k) {
        return (2 * k * kRate * 60 + tempo) / (2 * tempo);
    };
    const auto bar = static_cast<std::uint64_t>(c.beatsPerBar);
    render.run(onsetOf(bar + 2), c.block);

    for (std::uint64_t beat = 0; beat < bar; ++beat) {
        SCOPED_TRACE("beat " + std::to_string(beat + 1));
        const std::uint64_t onset = onsetOf(beat);
        if (beat > 0) {
            EXPECT_EQ(render.left(onset - 1), 0.0F);
        }
        EXPECT_FLOAT_EQ(render.left(onset), 0.1F * static_cast<float>(beat + 1));
        EXPECT_FLOAT_EQ(render.left(onset + 299), 0.1F * static_cast<float>(beat + 1));
    }
    // The second bar clicks: the accent on its first beat, then the main sound.
    EXPECT_FLOAT_EQ(render.left(onsetOf(bar)), kAccentSound[0]);
    EXPECT_FLOAT_EQ(render.left(onsetOf(bar + 1)), kMainSound[0]);
    for (std::uint64_t frame = 0; frame < render.position(); ++frame)
        ASSERT_EQ(render.right(frame), 0.0F) << "the other side, frame " << frame;
}

INSTANTIATE_TEST_SUITE_P(Metres, CountIn,
                         ::testing::Values(CountCase{4, 120, 97}, CountCase{4, 240, 512},
                                           CountCase{6, 194, 333}, CountCase{6, 480, 1}));

TEST(CountInRuns, EveryStartCountsAgainAndNoWordsMeanClicks) {
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, kRate), {}, 120, 1.0, true, 4, kRate);
    generator.setCountIn(numberedWords(4));
    generator.play();
    OfflineRender render(generator, kRate);
    render.run(22050 * 5, 256);
    generator.stop();
    render.run(1000, 256);
    generator.play();
    const std::uint64_t second = render.position();
    render.run(22050 * 2, 256);
    EXPECT_FLOAT_EQ(render.left(second), 0.1F) << "\"um\" again";
    EXPECT_FLOAT_EQ(render.left(second + 22050), 0.2F);

    generator.stop();
    generator.setCountIn({});
    render.run(1000, 256);
    generator.play();
    const std::uint64_t third = render.position();
    render.run(100, 256);
    EXPECT_FLOAT_EQ(render.left(third), kMainSound[0]) << "counting off: a click";
}

}  // namespace
}  // namespace velmora::test
