#include <gtest/gtest.h>

#include <random>

#include "audio/loop_crossfade.h"
#include "audio/pitch_estimator.h"
#include "pad_pack_fixture.h"

namespace velmora {
namespace {

constexpr int kRate = 44100;

SampleBuffer buffer(const std::vector<float>& samples) {
    return SampleBuffer(samples.begin(), samples.end());
}

SampleBuffer noise(double seconds) {
    std::mt19937 random(7);
    std::normal_distribution<float> gauss(0.0f, 0.1f);
    SampleBuffer out(2 * static_cast<std::size_t>(seconds * kRate));
    for (float& sample : out) sample = gauss(random);
    return out;
}

// A tone whose continuation is unlike its head (the loop length is not a whole number of
// periods) and uncorrelated noise: either way the wrap must neither click nor dip.
TEST(LoopCrossfade, WrapsWithoutAStepOrALevelDip) {
    struct Case {
        const char* what;
        SampleBuffer segment;
    };
    const Case cases[] = {{"pad tone", buffer(test::padTone(146.83, 14.0, kRate))},
                          {"noise", noise(14.0)}};
    const auto fade = static_cast<std::size_t>(2.0 * kRate);
    for (const Case& c : cases) {
        const SampleBuffer loop =
            LoopCrossfade::make(c.segment, {static_cast<std::size_t>(11.5 * kRate), fade, 2205});
        const SeamMeasures m = LoopCrossfade::measure(loop, kRate, fade);
        EXPECT_LE(m.seamStep, m.largestInnerStep) << c.what;
        EXPECT_GE(m.seamLowestDb, m.innerLowestDb - 1.0) << c.what;
        EXPECT_LE(m.seamHighestDb, m.innerHighestDb + 1.0) << c.what;
        EXPECT_GT(m.seamLowestDb, -1.5) << c.what;
    }
}

// A plain cut (no fade) of the same tone does step at the wrap: the measure sees a click.
TEST(LoopCrossfade, MeasureSeesAPlainCut) {
    const std::vector<float> tone = test::padTone(146.83, 10.3, kRate);
    const SeamMeasures m = LoopCrossfade::measure(buffer(tone), kRate, 0);
    EXPECT_GT(m.seamStep, 3.0f * m.largestInnerStep);
}

TEST(PitchEstimator, MeasuresTheKeyWithinAFewCents) {
    struct Case {
        int key;
        double cents;
        double octave;  // multiplies the C3-octave frequency
    };
    const Case cases[] = {{0, 0.0, 1.0},    {9, -40.0, 1.0}, {4, 25.0, 0.5},
                          {11, -10.0, 2.0}, {6, 0.0, 4.0},   {2, 45.0, 1.0}};
    for (const Case& c : cases) {
        const double hz = test::keyFrequency(c.key, c.cents) * c.octave;
        const auto estimate =
            PitchEstimator::estimate(buffer(test::padTone(hz, 6.0, kRate)), kRate, c.key);
        ASSERT_TRUE(estimate) << hz;
        EXPECT_NEAR(estimate->centsFromKey, c.cents, 3.0) << hz;
        EXPECT_NEAR(estimate->fundamentalHz, hz, hz * 0.003);
    }
    EXPECT_FALSE(PitchEstimator::estimate(noise(6.0), kRate, 0));
}

}  // namespace
}  // namespace velmora
