#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <vector>

#include "click_generator_fixtures.h"

namespace velmora::test {
namespace {

constexpr std::uint32_t kRate = 44100;

class ClickGeneratorTicks : public ::testing::Test {
  protected:
    void SetUp() override {
        generator.setOutputClock(&clock);
        generator.initialise(floatWav(kMainSound, kRate), {}, 120, 100, true, 4, kRate);
        QObject::connect(&generator, &ClickGenerator::tick, [this](int t) { ticks.push_back(t); });
    }

    FakeClock clock;
    ClickGenerator generator;
    OfflineRender render{generator, kRate};
    std::vector<int> ticks;
};

TEST_F(ClickGeneratorTicks, TickWaitsUntilItsClickIsHeard) {
    generator.play();
    render.run(22050 + 512, 256);  // clicks at 0 and 22050 rendered
    // A clock reading 0 has not started: even the click at frame 0 is not heard yet.
    clock.heard = 0;
    generator.deliverHeardTicks();
    EXPECT_TRUE(ticks.empty());
    clock.heard = 1;
    generator.deliverHeardTicks();
    EXPECT_EQ(ticks, (std::vector<int>{0}));
    clock.heard = 22050;
    generator.deliverHeardTicks();
    EXPECT_EQ(ticks, (std::vector<int>{0}));
    clock.heard = 22051;
    generator.deliverHeardTicks();
    EXPECT_EQ(ticks, (std::vector<int>{0, 1}));
}

TEST_F(ClickGeneratorTicks, TicksOfAStoppedRunAreNotDelivered) {
    generator.play();
    render.run(22050 + 512, 256);
    generator.stop();  // both clicks rendered, neither heard yet
    clock.heard = 100000;
    generator.deliverHeardTicks();
    EXPECT_TRUE(ticks.empty());

    generator.play();  // a restart counts again from 0
    render.run(22050 + 512, 256);
    generator.deliverHeardTicks();
    EXPECT_EQ(ticks, (std::vector<int>{0, 1}));
}

TEST_F(ClickGeneratorTicks, TicksOffSendsNothing) {
    generator.initialise(floatWav(kMainSound, kRate), {}, 120, 100, false, 4, kRate);
    generator.play();
    render.run(3 * 22050, 256);
    clock.heard = 3 * 22050;
    generator.deliverHeardTicks();
    EXPECT_TRUE(ticks.empty());
    EXPECT_EQ(render.onsets().size(), 3U);
}

TEST_F(ClickGeneratorTicks, TimerDeliversWithoutBeingAsked) {
    generator.play();
    render.run(256, 256);
    clock.heard = 1;
    // The event loop alone must bring the tick: the generator polls while it plays.
    QElapsedTimer waited;
    waited.start();
    while (ticks.empty() && waited.elapsed() < 2000) QTest::qWait(1);
    EXPECT_EQ(ticks, (std::vector<int>{0}));
}

}  // namespace
}  // namespace velmora::test
