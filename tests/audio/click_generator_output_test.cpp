/*
 * Plays in-memory float WAVs through a ClickGenerator and checks the exact samples it adds to a
 * stereo buffer, then tests the sound decoder alone. Nearly every generator test follows one path:
 * initialize, play, then OfflineRender::run, which calls renderAdd block by block and keeps the
 * output for reading by frame. Everything runs on one thread, so a setting changed between two
 * runs stands for a UI change between callbacks. Frame arithmetic rests on 44100 * 60 / 120 =
 * 22050 frames per click.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "audio/click_sound_decoder.h"
#include "click_generator_fixtures.h"

namespace velmora::test {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint64_t kInterval = 22050;  // 120 per minute at 44.1 kHz

// The first sample of each click, which tells main (0.5) from accent (-0.75).
std::vector<float> firstSamples(const OfflineRender& render) {
    // Reads the left side only, so it suits centred or left-panned clicks. Each click needs a
    // silent frame before it to count as an onset, which the three- and four-frame test sounds
    // leave.
    std::vector<float> values;
    for (std::uint64_t onset : render.onsets()) values.push_back(render.left(onset));
    return values;
}

class AccentPerBar : public ::testing::TestWithParam<int> {};

TEST_P(AccentPerBar, FirstClickOfEveryBarIsAccented) {
    const int beatsPerBar = GetParam();
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, kRate), floatWav(kAccentSound, kRate), 120, 1.0, true,
                         beatsPerBar, kRate);
    generator.play();
    OfflineRender render(generator, kRate);
    const int clicks = 2 * beatsPerBar + 1;
    // The ten extra frames take in the start of the last click, the accent that opens the third
    // bar: with 4 beats, 9 clicks and 8 * 22050 + 10 frames. 22050 is not a multiple of 97, so
    // onsets also fall inside blocks and not just at their starts.
    render.run(static_cast<std::uint64_t>(clicks - 1) * kInterval + 10, 97);

    std::vector<float> expected;
    for (int k = 0; k < clicks; ++k) expected.push_back(k % beatsPerBar == 0 ? -0.75F : 0.5F);
    EXPECT_EQ(firstSamples(render), expected);
}

INSTANTIATE_TEST_SUITE_P(FourAndSix, AccentPerBar, ::testing::Values(4, 6));

// One input pair with the gains expected from it. Pan acts as a balance: the side panned towards
// keeps the full level and the other loses the pan's share, so 0.5 gives 0.5 left and 1.0 right.
struct LevelCase {
    double pan;
    double level;  // linear gain
    float left;    // gain on the left side
    float right;   // gain on the right side
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of LevelCase.
void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << "pan " << c.pan << ", level " << c.level;
}

class PanAndVolume : public ::testing::TestWithParam<LevelCase> {};

TEST_P(PanAndVolume, ClickIsScaledPerSide) {
    const LevelCase c = GetParam();
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, kRate), {}, 120, c.level, true, 4, kRate);
    generator.setRoute(c.pan, 0);
    generator.play();
    OfflineRender render(generator, kRate);
    render.run(kInterval + 100, 50);

    for (std::uint64_t onset : {std::uint64_t{0}, kInterval}) {
        for (std::size_t i = 0; i < kMainSound.size(); ++i) {
            EXPECT_FLOAT_EQ(render.left(onset + i), kMainSound[i] * c.left) << onset + i;
            EXPECT_FLOAT_EQ(render.right(onset + i), kMainSound[i] * c.right) << onset + i;
        }
    }
    // Whatever the gains, nothing but the clicks themselves is written.
    double elsewhere = 0.0;
    // Absolute values keep opposite signs from cancelling. A NaN sample would make the sum NaN,
    // which never equals zero, so it fails here too.
    for (std::uint64_t frame = 0; frame < render.position(); ++frame) {
        const bool inClick = frame < kMainSound.size() ||
                             (frame >= kInterval && frame < kInterval + kMainSound.size());
        if (!inClick) elsewhere += std::abs(render.left(frame)) + std::abs(render.right(frame));
    }
    EXPECT_EQ(elsewhere, 0.0);
}

// Out-of-range input is clamped: pan -7 with level 2.5 behaves as -1 with 1. A NaN or negative
// level gives silence, never NaN samples.
INSTANTIATE_TEST_SUITE_P(
    Sides, PanAndVolume,
    ::testing::Values(LevelCase{-1.0, 1.0, 1.0F, 0.0F}, LevelCase{0.0, 1.0, 1.0F, 1.0F},
                      LevelCase{1.0, 1.0, 0.0F, 1.0F}, LevelCase{0.0, 0.0, 0.0F, 0.0F},
                      LevelCase{-1.0, 0.0, 0.0F, 0.0F}, LevelCase{1.0, 0.63, 0.0F, 0.63F},
                      LevelCase{1.0, 0.1089, 0.0F, 0.1089F}, LevelCase{0.5, 1.0, 0.5F, 1.0F},
                      LevelCase{-7.0, 2.5, 1.0F, 0.0F}, LevelCase{std::nan(""), -0.05, 0.0F, 0.0F},
                      LevelCase{0.0, std::nan(""), 0.0F, 0.0F}));

TEST(ClickGeneratorOutput, AddsToWhatIsAlreadyInTheBuffer) {
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, kRate), {}, 120, 1.0, true, 4, kRate);
    generator.play();
    std::vector<float> buffer(16, 0.25F);
    generator.renderAdd(RenderBlock{buffer.data(), 8, 0, kRate});
    EXPECT_FLOAT_EQ(buffer[0], 0.75F);
    // The buffer is interleaved, so index 1 is the right side of frame 0, and index 8 is the left
    // side of frame 4, the first after the four-frame sound.
    EXPECT_FLOAT_EQ(buffer[1], 0.75F);
    EXPECT_FLOAT_EQ(buffer[8], 0.25F);  // past the click
}

TEST(ClickGeneratorOutput, SettingsChangedWhilePlayingTakeTheNextClick) {
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, kRate), {}, 120, 1.0, true, 4, kRate);
    generator.play();
    OfflineRender render(generator, kRate);
    render.run(100, 100);
    generator.setLevel(0.5);
    generator.setRoute(1.0, 0);
    generator.setSounds(floatWav(kAccentSound, kRate), {});
    // Click 0 has ended within the first 100 frames, so the new level, route and sound can first
    // show in the click at frame 22050.
    render.run(kInterval, 100);
    EXPECT_FLOAT_EQ(render.left(0), 0.5F);
    EXPECT_FLOAT_EQ(render.left(kInterval), 0.0F);
    EXPECT_FLOAT_EQ(render.right(kInterval), -0.75F * 0.5F);
}

TEST(ClickGeneratorOutput, ReplacedSoundsLetTheRingingClickFinish) {
    // A long ramp so the replacement lands in the middle of a sounding click.
    std::vector<float> ramp(1000);
    // Every ramp sample differs, so a ringing click that restarted, skipped or repeated a frame
    // would miss its expected value.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.001F * static_cast<float>(i + 1);
    ClickGenerator generator;
    generator.initialize(floatWav(ramp, kRate), {}, 120, 1.0, true, 4, kRate);
    generator.play();
    OfflineRender render(generator, kRate);
    render.run(300, 100);
    // Each call replaces the sound while the first ramp is still ringing at frame 300. Its samples
    // have to outlive all five replacements and the destroy and initialize that follow.
    for (int i = 0; i < 5; ++i) generator.setSounds(floatWav(kAccentSound, kRate), {});
    generator.destroy();
    generator.initialize(floatWav(kMainSound, kRate), {}, 120, 1.0, true, 4, kRate);
    generator.play();
    // The UI side frees whatever the audio side lets go of while the old click still rings.
    render.afterBlock = [&generator] { generator.deliverHeardTicks(); };
    render.run(kInterval, 100);

    // The new run's first click (at 300) sums with the rest of the old ramp.
    for (std::uint64_t frame = 300; frame < 1000; ++frame) {
        // At frame 300 the old ramp gives 0.301 and the new click 0.5, so 0.801 is expected; from
        // frame 304 on, the ramp sounds alone.
        const std::uint64_t intoNew = frame - 300;
        const float fresh = intoNew < kMainSound.size() ? kMainSound[intoNew] : 0.0F;
        ASSERT_FLOAT_EQ(render.left(frame), ramp[frame] + fresh) << frame;
    }
    EXPECT_FLOAT_EQ(render.left(1000), 0.0F);
}

TEST(ClickGeneratorOutput, UnreadableSoundsKeepTimeAndTicks) {
    ClickGenerator generator;
    std::vector<int> ticks;
    QObject::connect(&generator, &ClickGenerator::tick, [&ticks](int t) { ticks.push_back(t); });
    // Main garbage: silent clicks. Accent garbage: the main sound stands in.
    generator.initialize(QByteArray("RIFF\x10\0\0\0WAVEjunk", 16), QByteArray(), 120, 1.0, true, 4,
                         kRate);
    generator.play();
    OfflineRender render(generator, kRate);
    render.run(2 * kInterval, 256);
    // The first two clicks were silent but still counted, so the next is click 2 at frame 44100,
    // and click 4 opens the second bar.
    generator.setSounds(floatWav(kMainSound, kRate), QByteArray(2000, '\x7f'));
    render.run(4 * kInterval, 256);
    generator.deliverHeardTicks();

    EXPECT_EQ(render.onsets(), (std::vector<std::uint64_t>{2 * kInterval, 3 * kInterval,
                                                           4 * kInterval, 5 * kInterval}));
    EXPECT_FLOAT_EQ(render.left(4 * kInterval), 0.5F);  // accented position, main sound
    EXPECT_EQ(ticks, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(ClickGeneratorOutput, CommandsIssuedWhileNoCallbackRunsAreKeptInOrder) {
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, kRate), {}, 120, 1.0, true, 4, kRate);
    for (int v = 0; v <= 1000; ++v)  // far more than the queue holds
        generator.setLevel(static_cast<double>(v % 100) / 100.0);
    // The loop ends on 1000 % 100 = 0, a silent level. The first click reaches 0.125 only if this
    // last level is applied after the loop's and before play.
    generator.setLevel(0.25);
    generator.play();
    OfflineRender render(generator, kRate);
    for (int block = 0; block < 10; ++block) {
        render.run(64, 64);
        generator.deliverHeardTicks();  // moves the waiting commands on as room appears
    }
    render.run(kInterval, 64);
    // Play waits behind the queued levels, so the run may begin some blocks in; the onset is
    // searched for, not assumed to be frame 0.
    const std::vector<std::uint64_t> onsets = render.onsets();
    ASSERT_FALSE(onsets.empty());
    EXPECT_FLOAT_EQ(render.left(onsets.front()), 0.5F * 0.25F);
}

TEST(ClickSoundDecoder, ResamplesAndMixesDownToMono) {
    // A stereo 22.05 kHz file whose channels cancel into silence except for a DC step.
    std::vector<float> stereo;
    for (int i = 0; i < 2205; ++i) {
        stereo.push_back(0.6F);
        stereo.push_back(-0.2F);
    }
    // 2205 frames at 22050 Hz last 0.1 s, which is 4410 frames at 44100 Hz. The mono level is the
    // channel mean, (0.6 - 0.2) / 2 = 0.2.
    const auto result = ClickSoundDecoder::decode(floatWav(stereo, 22050, 2).toStdString(), 44100);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_NEAR(static_cast<double>(result.samples.size()), 4410.0, 4.0);
    // The middle sample lies far from both ends, where a resampler's filter distorts a constant
    // level.
    EXPECT_NEAR(result.samples[result.samples.size() / 2], 0.2F, 1e-3F);

    EXPECT_FALSE(ClickSoundDecoder::decode("not a wav", 44100).ok());
    EXPECT_FALSE(ClickSoundDecoder::decode({}, 44100).ok());
}

}  // namespace
}  // namespace velmora::test
