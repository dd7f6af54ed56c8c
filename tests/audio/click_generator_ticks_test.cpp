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
        generator.setHeardTimeline(&timeline);
        generator.initialize(floatWav(kMainSound, kRate), {}, 120, 1.0, true, 4, kRate);
        QObject::connect(&generator, &ClickGenerator::tick, [this](int t) { ticks.push_back(t); });
    }

    FakeClock clock;
    HeardTimeline timeline{&clock};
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
    generator.initialize(floatWav(kMainSound, kRate), {}, 120, 1.0, false, 4, kRate);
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

// A clock that runs in real time and counts how often it is read: every wake-up of the
// generator's timer reads it.
class RunningClock final : public OutputClock {
  public:
    RunningClock() { m_started.start(); }
    std::uint64_t heardFramePosition() const noexcept override {
        ++reads;
        return static_cast<std::uint64_t>(m_started.nsecsElapsed()) * kRate / 1000000000U;
    }
    std::uint32_t sampleRate() const noexcept override { return kRate; }
    mutable int reads = 0;

  private:
    QElapsedTimer m_started;
};

TEST(ClickGeneratorWakeups, TheUiWakesForEachClickInsteadOfPolling) {
    ClickGenerator generator;
    RunningClock clock;
    HeardTimeline timeline{&clock};
    generator.setHeardTimeline(&timeline);
    generator.initialize(floatWav(kMainSound, kRate), {}, 120, 1.0, true, 4, kRate);
    std::vector<int> ticks;
    QObject::connect(&generator, &ClickGenerator::tick, [&](int t) { ticks.push_back(t); });
    OfflineRender render{generator, kRate};
    generator.play();
    // The test plays the audio thread: it keeps the rendering a device buffer ahead of the
    // listener, so each click is rendered shortly before it is heard.
    constexpr std::uint64_t kAhead = 2048;
    QElapsedTimer waited;
    waited.start();
    while (ticks.size() < 3 && waited.elapsed() < 10000) {
        const std::uint64_t heard =
            static_cast<std::uint64_t>(waited.nsecsElapsed()) * kRate / 1000000000U;
        if (render.position() < heard + kAhead) render.run(heard + kAhead - render.position(), 256);
        QTest::qWait(2);
    }
    EXPECT_EQ(ticks, (std::vector<int>{0, 1, 2}));
    // Three clicks half a second apart: polling every few milliseconds would have read the
    // clock hundreds of times.
    EXPECT_LT(clock.reads, 40) << "the timer polled instead of waiting for the next click";
}

}  // namespace
}  // namespace velmora::test
