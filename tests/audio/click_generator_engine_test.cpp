#include <vector>

#include "click_generator_fixtures.h"
#include "engine_test_fixture.h"

namespace velmora::test {
namespace {

// The click as a source of the engine's own stream, with the engine as its clock.
class ClickGeneratorInEngine : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        generator.setHeardTimeline(&engine().heardTimeline());
        engine().attachSource(&generator);
        QObject::connect(&generator, &ClickGenerator::tick, [this](int t) { ticks.push_back(t); });
        generator.initialize(floatWav(kMainSound, 44100), {}, 120, 1.0, true, 4, 44100);
    }

    void TearDown() override {
        engine().detachSource(&generator);
        generator.setHeardTimeline(nullptr);
    }

    ClickGenerator generator;
    std::vector<int> ticks;
};

TEST_F(ClickGeneratorInEngine, ClickSumsWithTheVoicesAfterTheGlobalVolume) {
    const SoundHandle pad = adopt(constantSound(0.25F, 0.25F, 44100));
    engine().start(pad, VoiceStart{.looping = true});
    render(1000);
    engine().setGlobalVolume(0.0);
    render(2000);  // let the global volume settle to silence
    generator.play();
    const std::vector<float> out = render(22050 + 100, 77);

    // Pad silenced by the global volume; the click, summed after it, at its own level.
    EXPECT_FLOAT_EQ(out[0], 0.5F);
    EXPECT_FLOAT_EQ(out[1], 0.5F);
    EXPECT_FLOAT_EQ(out[2 * 10], 0.0F);
    EXPECT_FLOAT_EQ(out[2 * 22050], 0.5F);
    EXPECT_FLOAT_EQ(out[2 * 22050 + 3], 0.25F);
}

TEST_F(ClickGeneratorInEngine, TicksFollowTheEnginesClock) {
    render(512);
    generator.play();
    render(22050, 256);  // click 0 at frame 512, click 1 at 22562 not yet rendered
    generator.deliverHeardTicks();
    EXPECT_EQ(ticks, (std::vector<int>{0}));
    render(256, 256);
    generator.deliverHeardTicks();
    EXPECT_EQ(ticks, (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace velmora::test
