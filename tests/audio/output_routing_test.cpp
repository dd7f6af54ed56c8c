// Every output channel a device offers, rendered through the mixer with the pad and the click:
// the outputs a source is routed to carry it and every other output stays exactly 0.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/pad_player.h"
#include "click_generator_fixtures.h"
#include "engine_test_fixture.h"
#include "services/channel_routing.h"

namespace velmora::test {
namespace {

constexpr std::uint32_t kRate = 44100;

// The largest level each output reaches over an interleaved render of `channels` outputs.
std::vector<float> peaks(const std::vector<float>& out, int channels) {
    std::vector<float> peak(static_cast<std::size_t>(channels), 0.0F);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto channel = i % static_cast<std::size_t>(channels);
        peak[channel] = std::max(peak[channel], std::abs(out[i]));
    }
    return peak;
}

bool uses(OutputChannel channel, int output) {
    return output >= firstOutputOf(channel) && output <= lastOutputOf(channel);
}

class OutputRoutingTest : public EngineTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        backend().setDevices({{0, "Offline", false}, {1, "Interface", true, GetParam()}});
        engine().changeDevice(1);
        ASSERT_EQ(engine().outputChannelCount(), GetParam());
    }

    // The outputs of `channel` reach at least `level`; the others stay exactly 0.
    void expectOnlyOn(OutputChannel channel, const std::vector<float>& out, float level) {
        const std::vector<float> peak = peaks(out, GetParam());
        for (int output = 1; output <= GetParam(); ++output) {
            SCOPED_TRACE("output " + std::to_string(output));
            if (uses(channel, output))
                EXPECT_GE(peak[static_cast<std::size_t>(output - 1)], level);
            else
                EXPECT_EQ(peak[static_cast<std::size_t>(output - 1)], 0.0F);
        }
    }
};

TEST_P(OutputRoutingTest, ThePadReachesOnlyTheOutputsOfItsChannel) {
    const SoundHandle sound = adopt(constantSound(0.5F, 0.5F, kRate));
    for (const OutputChannel channel : outputChannelChoices(GetParam())) {
        SCOPED_TRACE(outputChannelLabel(channel, GetParam()));
        PadPlayer pad(engine());
        const OutputRoute route = outputRoute(channel);
        pad.setRouting({route.left, route.right, route.pair});
        pad.start(sound);
        expectOnlyOn(channel, renderInRandomBlocks(3000, 7, 700), 0.5F);
        pad.stop();
        render(64);
    }
}

TEST_P(OutputRoutingTest, TheClickReachesOnlyTheOutputsOfItsChannel) {
    ClickGenerator click;
    click.initialize(floatWav(kMainSound, kRate), {}, 600, 1.0, false, 4, kRate);
    engine().attachSource(&click);
    for (const OutputChannel channel : outputChannelChoices(GetParam())) {
        SCOPED_TRACE(outputChannelLabel(channel, GetParam()));
        click.setRoute(routePan(channel), outputRoute(channel).pair);
        click.play();
        expectOnlyOn(channel, renderInRandomBlocks(kRate / 4, 7, 700), kMainSound[0]);
        click.stop();
        render(64);
    }
    engine().detachSource(&click);
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputRoutingTest, ::testing::Values(2, 4, 8));

// A pad moved to another pair while it plays glides out on the old outputs and in on the new
// ones: neither side jumps, and the old pair ends in silence.
TEST_F(EngineTest, APadMovedToAnotherPairGlidesOutThenIn) {
    backend().setDevices({{0, "Offline", false}, {1, "Interface", true, 4}});
    engine().changeDevice(1);
    const SoundHandle sound = adopt(constantSound(0.5F, 0.5F, kRate));
    PadPlayer pad(engine());
    pad.start(sound);
    render(1000);
    pad.setRouting({1.0, 1.0, 1});
    const std::vector<float> out = render(2000, 128);
    float largestStep = 0.0F;
    for (std::size_t frame = 1; frame < 2000; ++frame)
        for (std::size_t output = 0; output < 4; ++output)
            largestStep = std::max(
                largestStep, std::abs(out[4 * frame + output] - out[4 * (frame - 1) + output]));
    EXPECT_LT(largestStep, 0.5F / static_cast<float>(kDeclickFrames) * 1.01F);
    EXPECT_EQ(out[4 * 1999], 0.0F);
    EXPECT_FLOAT_EQ(out[4 * 1999 + 2], 0.5F);
    EXPECT_FLOAT_EQ(out[4 * 1999 + 3], 0.5F);
}

// A change of side gains alone leaves a voice on its pair, whether it sits there or is still
// gliding over to it.
TEST_F(EngineTest, ASideGainChangeKeepsTheVoiceOnItsPair) {
    backend().setDevices({{0, "Offline", false}, {1, "Interface", true, 4}});
    engine().changeDevice(1);
    const SoundHandle sound = adopt(constantSound(0.5F, 0.5F, kRate));
    for (const bool moving : {false, true}) {
        SCOPED_TRACE(moving ? "while moving" : "in place");
        PadPlayer pad(engine());
        pad.setRouting({1.0, 1.0, moving ? 0 : 1});
        pad.start(sound);
        render(1000);
        if (moving) pad.setRouting({1.0, 1.0, 1});
        pad.setRouting({1.0, 0.0, 1});
        const std::vector<float> out = render(3000, 128);
        const std::size_t last = 4 * 2999;
        EXPECT_EQ(out[last], 0.0F);
        EXPECT_EQ(out[last + 1], 0.0F);
        EXPECT_FLOAT_EQ(out[last + 2], 0.5F) << "output 3";
        EXPECT_EQ(out[last + 3], 0.0F) << "output 4";
        pad.stop();
        render(1000);
    }
}

}  // namespace
}  // namespace velmora::test
