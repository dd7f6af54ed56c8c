// The one mapping of stream frames to the moments they are heard, fed by a card of the test's
// own: its clock may drift against the system's, its callbacks run late by varying amounts, its
// delay reports waver, its buffering may grow and its stream restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "audio/heard_timeline.h"

namespace velmora::test {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::int64_t kStartNs = 5'000'000'000;

struct Card {
    std::uint32_t blockFrames = 256;
    double delayMs = 100.0;
    double ppm = 0.0;            // the card's clock against the system's: + runs fast
    double lateMs = 0.0;         // a callback runs up to this late (the delay it reports says so)
    double reportNoiseMs = 0.0;  // what the delay report gets wrong, either way
    std::uint64_t stepAtBlock = 0;  // from this block on, stepDelayMs more delay
    double stepDelayMs = 0.0;
    std::uint64_t restartAtBlock = 0;  // a new stream from this block, restartGapMs later
    double restartGapMs = 0.0;
    std::uint64_t outlierAtBlock = 0;  // one report this far off
    double outlierMs = 0.0;
};

// When the card really plays frame `frame` of block `block`.
double trueHeardNs(const Card& card, std::uint64_t block, std::uint64_t frame) {
    double ns = static_cast<double>(kStartNs) + card.delayMs * 1e6 +
                static_cast<double>(frame) * 1e9 / (kRate * (1.0 + card.ppm * 1e-6));
    if (card.stepAtBlock != 0 && block >= card.stepAtBlock) ns += card.stepDelayMs * 1e6;
    if (card.restartAtBlock != 0 && block >= card.restartAtBlock) ns += card.restartGapMs * 1e6;
    return ns;
}

struct Outcome {
    // Frames a block or two ahead (the clock, the lamps), from the 60th anchor on or from the
    // one after a change; frames three seconds ahead (bar lines), from three seconds after the
    // start or the change on.
    double nearUs = 0.0;
    double farUs = 0.0;
    double worstFrameOff = 0.0;  // frameAt of the near frames' true moments
    double firstAnchorUs = 0.0;  // the first block's frames, before any is heard
};

double errorUs(HeardTimeline& timeline, const Card& card, std::uint64_t block,
               std::uint64_t frame) {
    const std::optional<HeardTimeline::Nanos> at = timeline.steadyAt(frame);
    if (!at) return std::numeric_limits<double>::infinity();
    return std::abs(static_cast<double>(*at) - trueHeardNs(card, block, frame)) / 1e3;
}

Outcome follow(const Card& card, std::uint64_t blocks, std::uint64_t changeAt = 0) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    HeardTimeline timeline;
    Outcome outcome;
    const std::uint64_t nearFrom = changeAt != 0 ? changeAt + 1 : 60;
    const std::uint64_t farFrom = changeAt + 3 * kRate / card.blockFrames;
    for (std::uint64_t block = 1; block <= blocks; ++block) {
        const std::uint64_t first = (block - 1) * card.blockFrames;
        const double heard = trueHeardNs(card, block, first);
        const double late = card.lateMs * 1e6 * unit(random);
        double report = card.reportNoiseMs * 1e6 * (2.0 * unit(random) - 1.0);
        if (block == card.outlierAtBlock) report += card.outlierMs * 1e6;
        const double delay =
            card.delayMs * 1e6 +
            (card.stepAtBlock != 0 && block >= card.stepAtBlock ? card.stepDelayMs * 1e6 : 0.0);
        OutputAnchor anchor;
        anchor.firstFrame = first;
        anchor.renderedNs = static_cast<std::int64_t>(heard - delay + late);
        anchor.delayNs = static_cast<std::int64_t>(delay - late + report);
        anchor.sampleRate = kRate;
        anchor.realTime = true;
        anchor.block = block;
        anchor.stream = card.restartAtBlock != 0 && block >= card.restartAtBlock ? 2 : 1;
        timeline.add(anchor);
        if (block == 1) outcome.firstAnchorUs = errorUs(timeline, card, block, first);
        const std::uint64_t near = first + 2 * card.blockFrames;
        if (block >= nearFrom) {
            outcome.nearUs = std::max(outcome.nearUs, errorUs(timeline, card, block, near));
            const std::optional<std::uint64_t> frame =
                timeline.frameAt(static_cast<HeardTimeline::Nanos>(trueHeardNs(card, block, near)));
            outcome.worstFrameOff =
                frame ? std::max(outcome.worstFrameOff,
                                 std::abs(static_cast<double>(*frame) - static_cast<double>(near)))
                      : std::numeric_limits<double>::infinity();
        }
        if (block >= farFrom)
            outcome.farUs =
                std::max(outcome.farUs, errorUs(timeline, card, block, first + 3 * kRate));
    }
    return outcome;
}

TEST(HeardTimelineTest, FollowsJitterDriftDelayStepsAndRestarts) {
    struct Case {
        const char* name;
        Card card;
        std::uint64_t blocks;
        std::uint64_t changeAt;  // judged from the anchor after it; 0: from the start
        double nearUs;
        double farUs;
    };
    const Case cases[] = {
        {"steady card", {}, 2000, 0, 1.0, 1.0},
        {"callbacks up to 20 ms late, the delay says so", {.lateMs = 20.0}, 2000, 0, 1.0, 1.0},
        {"delay reports off by up to 1 ms", {.reportNoiseMs = 1.0}, 4000, 0, 250.0, 400.0},
        {"card +137 ppm, reports off by 0.5 ms",
         {.ppm = 137.0, .reportNoiseMs = 0.5},
         20000,
         0,
         150.0,
         300.0},
        {"card -500 ppm, 100 ms blocks", {.blockFrames = 4410, .ppm = -500.0}, 3000, 0, 50.0, 50.0},
        {"card +500 ppm, reports off by 0.5 ms, 1024-frame blocks",
         {.blockFrames = 1024, .ppm = 500.0, .reportNoiseMs = 0.5},
         20000,
         0,
         300.0,
         300.0},
        {"buffering grows from 100 to 200 ms",
         {.reportNoiseMs = 0.2, .stepAtBlock = 1500, .stepDelayMs = 100.0},
         3000,
         1500,
         250.0,
         300.0},
        {"stream restarted 0.5 s later",
         {.ppm = 137.0, .restartAtBlock = 1500, .restartGapMs = 500.0},
         3000,
         1500,
         50.0,
         50.0},
        {"one report 30 ms off", {.outlierAtBlock = 1000, .outlierMs = 30.0}, 2000, 0, 1.0, 1.0},
    };
    std::printf("%-58s %8s %10s %10s %7s\n", "case", "anchors", "near (us)", "3 s (us)", "frames");
    for (const Case& c : cases) {
        const Outcome outcome = follow(c.card, c.blocks, c.changeAt);
        std::printf("%-58s %8llu %10.1f %10.1f %7.0f\n", c.name,
                    static_cast<unsigned long long>(c.blocks), outcome.nearUs, outcome.farUs,
                    outcome.worstFrameOff);
        EXPECT_LT(outcome.nearUs, c.nearUs) << c.name;
        EXPECT_LT(outcome.farUs, c.farUs) << c.name;
        EXPECT_LE(outcome.worstFrameOff, std::ceil(c.nearUs * 1e-6 * kRate) + 1) << c.name;
        // The first block is timed before any of it is heard: a follower that starts with the
        // stream has its first frames at once.
        EXPECT_LT(outcome.firstAnchorUs, c.card.reportNoiseMs * 1e3 + 1.0) << c.name;
    }
}

// A clock that renders offline tells no time; one that has rendered nothing neither.
TEST(HeardTimelineTest, NoTimeWithoutARealTimeAnchor) {
    HeardTimeline timeline;
    EXPECT_FALSE(timeline.steadyAt(0).has_value());
    OutputAnchor offline;
    offline.sampleRate = kRate;
    offline.block = 1;
    timeline.add(offline);
    EXPECT_FALSE(timeline.steadyAt(0).has_value());
    EXPECT_FALSE(timeline.frameAt(kStartNs).has_value());
    EXPECT_EQ(timeline.heardNow(), 0U);
}

}  // namespace
}  // namespace velmora::test
