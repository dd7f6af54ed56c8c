// The spoken guide of a click map: in the bar before each section, its name on the bar's first
// beat and the count of the bar's last two beats, each word from its first sample on its beat,
// beside the clicks and as the click is heard. What the guide adds is found as the difference
// from the same map rendered without it.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "audio/click_map_timeline.h"
#include "click_generator_fixtures.h"

namespace velmora::test {
namespace {

constexpr std::uint32_t kRate = 44100;

ClickMapSection section(std::uint32_t bars, int beats, double bpm, int clicksPerBeat = 1) {
    ClickMapSection s;
    s.bars = bars;
    s.beatsPerBar = beats;
    s.bpm = s.bpmEnd = bpm;
    s.pattern.clicksPerBeat = clicksPerBeat;
    return s;
}

// Into a 3/4 section, then into a 4/4 one whose name has no word; the first needs none.
const std::vector<ClickMapSection> kSong = {section(2, 4, 120, 2), section(1, 3, 100),
                                            section(1, 4, 120)};

// Word levels tell them apart: a count n at 0.01 * (n + 1), the names above 0.5. Longer than a
// beat of clicks, so the clicks are heard under them.
constexpr std::size_t kWordFrames = 30000;
constexpr float kSecondSectionName = 0.6F;

QByteArray word(float level) {
    return floatWav(std::vector<float>(kWordFrames, level), kRate);
}

QList<QByteArray> counts() {
    QList<QByteArray> words;
    for (int n = 0; n < 12; ++n) words << word(0.01F * static_cast<float>(n + 1));
    return words;
}

struct Output {
    std::vector<float> left;
    std::vector<float> right;
};

Output rendered(bool guide, double level, double pan, std::uint32_t block) {
    ClickGenerator generator;
    generator.initialize(floatWav(kMainSound, kRate), floatWav(kAccentSound, kRate), 120, level,
                         true, 4, kRate);
    generator.setRoute(pan, 0);
    if (guide) generator.setGuide({word(0.9F), word(kSecondSectionName), QByteArray()}, counts());
    generator.playMap(kSong, 0);
    OfflineRender render(generator, kRate);
    const ClickMapTimeline plan(kSong, kRate, 0);
    render.run(*plan.endFrame() + kWordFrames, block);
    Output out;
    for (std::uint64_t f = 0; f < render.position(); ++f) {
        out.left.push_back(render.left(f));
        out.right.push_back(render.right(f));
    }
    return out;
}

// Where what the guide adds steps up (a word starts, alone or over another) and down (a word
// ends), with the size of each step.
struct Steps {
    std::vector<std::pair<std::uint64_t, float>> up;
    std::vector<std::uint64_t> down;
};

Steps guideSteps(const std::vector<float>& with, const std::vector<float>& without) {
    Steps steps;
    float previous = 0.0F;
    for (std::size_t f = 0; f < with.size(); ++f) {
        const float added = with[f] - without[f];
        if (added - previous > 1e-6F) steps.up.emplace_back(f, added - previous);
        if (previous - added > 1e-6F) steps.down.push_back(f);
        previous = added;
    }
    return steps;
}

class GuideWords : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(GuideWords, SayTheNextSectionAndCountTheLastTwoBeatsOnTheirBeats) {
    const Output with = rendered(true, 1.0, 0.0, GetParam());
    const Output without = rendered(false, 1.0, 0.0, GetParam());
    const ClickMapTimeline plan(kSong, kRate, 0);
    // Beat b of bar `bar` of section `s`: whole frames at these tempos.
    const auto beat = [&](std::uint32_t s, std::uint32_t bar, std::uint32_t b) {
        for (std::uint64_t i = 0; const auto click = plan.click(i); ++i)
            if (click->section == s && click->bar == bar && click->beatInBar == b &&
                click->isBeat())
                return click->frame;
        ADD_FAILURE() << "no such beat";
        return std::uint64_t{0};
    };
    const std::vector<std::pair<std::uint64_t, float>> expected = {
        {beat(0, 1, 0), kSecondSectionName},  // the name of the 3/4 section
        {beat(0, 1, 2), 0.03F},               // "tres"
        {beat(0, 1, 3), 0.04F},               // "quatro"
        {beat(1, 0, 1), 0.02F},               // into the unnamed one: "dois"
        {beat(1, 0, 2), 0.03F},               // "tres"
    };
    const Steps steps = guideSteps(with.left, without.left);
    ASSERT_EQ(steps.up.size(), expected.size());
    std::vector<std::uint64_t> ends;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(steps.up[i].first, expected[i].first) << "word " << i;
        EXPECT_NEAR(steps.up[i].second, expected[i].second, 1e-5F) << "word " << i;
        ends.push_back(expected[i].first + kWordFrames);
    }
    // Nothing else changes: a click missing under a word would step the difference down on it.
    EXPECT_EQ(steps.down, ends);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, GuideWords, ::testing::Values(1U, 333U, 4096U));

TEST(GuideWordsMix, ComeOnTheClicksOutputsAtItsLevelAndNotWithoutTheGuide) {
    const Output with = rendered(true, 0.5, 1.0, 256);
    const Output without = rendered(false, 0.5, 1.0, 256);
    const Steps right = guideSteps(with.right, without.right);
    ASSERT_EQ(right.up.size(), 5U);
    EXPECT_NEAR(right.up.front().second, 0.5F * kSecondSectionName, 1e-5F);
    const Steps left = guideSteps(with.left, without.left);
    EXPECT_TRUE(left.up.empty() && left.down.empty()) << "the click is on the right only";
    // Without the guide the output is the clicks alone: their onsets are the map's.
    const ClickMapTimeline plan(kSong, kRate, 0);
    std::vector<std::uint64_t> clicks;
    bool silent = true;
    for (std::uint64_t f = 0; f < without.right.size(); ++f) {
        if (without.right[f] != 0.0F && silent) clicks.push_back(f);
        silent = without.right[f] == 0.0F;
    }
    EXPECT_EQ(clicks.size(), plan.clickCount());
}

}  // namespace
}  // namespace velmora::test
