// A song's click map in the audio callback: playing it, changing its course, handing it over to
// a plain click and back, its guide and its end, without a heap call or a lock on that thread.
#include <gtest/gtest.h>

#include <vector>

#include "audio/click_map_timeline.h"
#include "click_generator_fixtures.h"
#include "realtime_guard.h"

namespace velmora::test {
namespace {

constexpr std::uint32_t kRate = 44100;

// Builds one section of the map, ramping from bpm to bpmEnd. In the map below only the second
// section has two different values; the others hold one tempo.
ClickMapSection section(std::uint32_t bars, int beats, double bpm, double bpmEnd, bool vamp) {
    ClickMapSection s;
    s.bars = bars;
    s.beatsPerBar = beats;
    s.bpm = bpm;
    s.bpmEnd = bpmEnd;
    s.pattern.clicksPerBeat = 2;
    s.vamp = vamp;
    return s;
}

TEST(ClickMapRealtime, PlayingChangingAndEndingAMapNeverAllocatesFreesOrLocks) {
    const std::vector<ClickMapSection> map = {
        section(1, 4, 180, 180, false), section(2, 3, 200, 240, false),
        section(1, 4, 220, 220, true), section(1, 7, 240, 240, false)};
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, kRate), floatWav(kAccentSound, kRate), 120, 1.0, true,
                         4, kRate);
    generator.setCountIn({floatWav(std::vector<float>(300, 0.2F), kRate)});
    generator.setGuide({{}, floatWav(std::vector<float>(9000, 0.1F), kRate)},
                       {floatWav(std::vector<float>(500, 0.3F), kRate),
                        floatWav(std::vector<float>(500, 0.3F), kRate),
                        floatWav(std::vector<float>(500, 0.3F), kRate)});
    std::vector<float> buffer(2 * 1024);
    std::uint64_t position = 0;
    // Plays at least the given time in blocks of 333 frames and carries position over to the next
    // call. 3.0 s is 132300 frames, so 398 blocks run and position ends at 132534.
    const auto render = [&](double seconds) {
        const auto end = position + static_cast<std::uint64_t>(seconds * kRate);
        while (position < end) {
            // renderAdd mixes into what the buffer holds, so each block starts from silence.
            std::fill(buffer.begin(), buffer.end(), 0.0F);
            {
                // Only the render call is guarded. The scope closes before deliverHeardTicks, and
                // the control calls below also run outside it, so what they allocate is not
                // counted.
                const RealtimeScope callback;
                generator.renderAdd(RenderBlock{buffer.data(), 333, position, kRate});
            }
            position += 333;
            generator.deliverHeardTicks();
        }
    };
    int ended = 0;
    QObject::connect(&generator, &ClickGenerator::mapEnded, [&ended] { ++ended; });
    resetRealtimeReport();

    generator.playMap(map, 0);
    // One bar of 4 at 180 lasts 1.33 s and two bars of 3 rising from 200 to 240 about 1.64 s, so
    // 3.0 s just reaches the third section.
    render(3.0);  // into the vamp
    generator.restartSection();
    render(1.0);
    generator.nextSection();  // out of it
    render(0.5);
    generator.changeAt(generator.nextBarLines().value()[0], {.tempo = 150, .beatsPerBar = 3});
    render(2.0);
    generator.changeToMapAt(generator.nextBarLines().value()[0], map, 80, -1.0, 0);
    render(5.0);
    generator.nextSection();
    generator.nextSection();
    render(3.0);

    EXPECT_EQ(ended, 1);
    const RealtimeReport report = realtimeReport();
    EXPECT_TRUE(report.clean()) << report.describe();
}

}  // namespace
}  // namespace velmora::test
