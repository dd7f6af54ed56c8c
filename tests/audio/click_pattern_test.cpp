#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "click_generator_fixtures.h"
#include "models/metre.h"

namespace velmora::test {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr int kBars = 100;
// Frames of a test sound: shorter than any interval between two clicks here (sixteenths at
// 240 per minute are 2756 frames apart), so every click stands alone.
constexpr float kMain = 0.5F;
constexpr float kAccent = -0.75F;

struct ExpectedClick {
    std::uint64_t frame;
    float level;  // the click's first sample on its side
};

// Where every click of `bars` bars belongs and how loud it starts, worked out in long double
// from the metre alone, not from the track's integer arithmetic.
std::vector<ExpectedClick> expectedClicks(const MetreInfo& metre, int clicksPerBeat, int bpm,
                                          int subdivisionPercent, bool accent) {
    const int tempo = metre.eighthNotes ? 2 * bpm : bpm;
    const unsigned groupStarts = groupStartBits(metre.defaultGroups);
    std::vector<ExpectedClick> clicks;
    const long total = static_cast<long>(kBars) * metre.beats * clicksPerBeat;
    for (long k = 0; k < total; ++k) {
        const long double exact =
            static_cast<long double>(k) * kRate * 60.0L / (tempo * clicksPerBeat);
        const auto frame = static_cast<std::uint64_t>(std::llround(exact));
        const long beat = (k / clicksPerBeat) % metre.beats;
        float level = kMain;
        if (k % clicksPerBeat != 0)
            level = kMain * static_cast<float>(subdivisionPercent) / 100.0F;
        else if (accent && beat == 0)
            level = kAccent;
        else if (accent && ((groupStarts >> beat) & 1U) != 0)
            level = kAccent * ClickPattern::kGroupAccentLevel;
        clicks.push_back({frame, level});
    }
    return clicks;
}

struct RenderFindings {
    long clicks = 0;
    long subClicks = 0;
    long misplaced = 0;  // onsets off their frame, missing or extra
    long wrongLevel = 0;
    float otherSide = 0.0F;  // largest magnitude on the side the click is not routed to
};

// Renders the click on the left side in random blocks of 1 to 900 frames, into one reused block
// (the run is too long to keep), and compares every onset with its expected frame and level.
RenderFindings renderAndCompare(Metre metre, Subdivision subdivision, int bpm) {
    const MetreInfo& info = metreInfo(metre);
    const int perBeat = clicksPerBeat(subdivision, metre);
    constexpr int kSubdivisionPercent = 35;
    const std::vector<ExpectedClick> expected =
        expectedClicks(info, perBeat, bpm, kSubdivisionPercent, true);

    ClickGenerator generator;
    generator.initialize(floatWav({kMain, 0.25F, 0.125F}, kRate), floatWav({kAccent, 0.5F}, kRate),
                         info.eighthNotes ? 2 * bpm : bpm, 1.0, false, info.beats,
                         static_cast<int>(kRate));
    generator.setPattern(
        {groupStartBits(info.defaultGroups), perBeat, kSubdivisionPercent / 100.0});
    generator.setRoute(-1.0, 0);
    generator.play();

    std::mt19937 random(static_cast<unsigned>(bpm * 100 + static_cast<int>(metre) * 10 +
                                              static_cast<int>(subdivision)));
    std::uniform_int_distribution<std::uint32_t> blockSizes(1, 900);
    std::vector<float> block(2 * 900);
    RenderFindings findings;
    std::size_t next = 0;
    bool previousSilent = true;
    // Past the last click's sound, short of the click after it.
    const std::uint64_t end = expected.back().frame + 100;
    for (std::uint64_t position = 0; position < end;) {
        const auto frames =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(blockSizes(random), end - position));
        std::fill(block.begin(), block.begin() + 2 * frames, 0.0F);
        generator.renderAdd(RenderBlock{block.data(), frames, position, kRate});
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float left = block[2 * i];
            findings.otherSide = std::max(findings.otherSide, std::abs(block[2 * i + 1]));
            const bool silent = left == 0.0F;
            if (!silent && previousSilent) {
                const std::uint64_t frame = position + i;
                if (next < expected.size() && expected[next].frame == frame) {
                    if (left != expected[next].level) ++findings.wrongLevel;
                    ++(expected[next].level == kMain || expected[next].level == kAccent ||
                               expected[next].level == kAccent * ClickPattern::kGroupAccentLevel
                           ? findings.clicks
                           : findings.subClicks);
                    ++next;
                } else {
                    ++findings.misplaced;
                }
            }
            previousSilent = silent;
        }
        position += frames;
    }
    findings.misplaced += static_cast<long>(expected.size() - next);
    return findings;
}

// Every metre with every division of the beat, slow, odd and fast: each click and each click
// between the beats on its exact frame for 100 bars, the accents on the bar's and the groups'
// first beats, and nothing on the other side.
TEST(ClickPatternRender, EveryMetreAndDivisionLandsOnItsFramesWithItsAccents) {
    std::printf("%-5s %-10s %4s %7s %7s %9s %9s %10s\n", "metre", "division", "bpm", "beats",
                "between", "misplaced", "bad level", "other side");
    for (const Metre metre : kAllMetres) {
        for (const Subdivision subdivision : kAllSubdivisions) {
            for (const int bpm : {40, 97, 240}) {
                const RenderFindings found = renderAndCompare(metre, subdivision, bpm);
                const std::string_view name = metreInfo(metre).name;
                std::printf(
                    "%-5.*s %-10.*s %4d %7ld %7ld %9ld %9ld %10g\n", static_cast<int>(name.size()),
                    name.data(), static_cast<int>(subdivisionName(subdivision).size()),
                    subdivisionName(subdivision).data(), bpm, found.clicks, found.subClicks,
                    found.misplaced, found.wrongLevel, static_cast<double>(found.otherSide));
                const long beats = static_cast<long>(kBars) * metreInfo(metre).beats;
                EXPECT_EQ(found.clicks, beats) << name << " " << bpm;
                EXPECT_EQ(found.subClicks, beats * (clicksPerBeat(subdivision, metre) - 1))
                    << name << " " << subdivisionName(subdivision) << " " << bpm;
                EXPECT_EQ(found.misplaced, 0) << name << " " << bpm;
                EXPECT_EQ(found.wrongLevel, 0) << name << " " << bpm;
                EXPECT_EQ(found.otherSide, 0.0F);
            }
        }
    }
}

std::vector<std::uint64_t> onsetsBetween(const OfflineRender& render, std::uint64_t from,
                                         std::uint64_t to) {
    std::vector<std::uint64_t> found;
    for (const std::uint64_t onset : render.onsets())
        if (onset >= from && onset < to) found.push_back(onset);
    return found;
}

// A division switched on while the click runs starts with the next beat: the beat under way
// keeps its clicks, the beats stay where they were, and the bar lines a recall aims at follow.
TEST(ClickPatternRender, ANewDivisionStartsOnTheNextBeatWithoutMovingTheBeats) {
    ClickGenerator generator;
    generator.initialize(floatWav({kMain}, kRate), {}, 120, 1.0, false, 3, kRate);
    generator.play();
    OfflineRender render(generator, kRate);
    render.run(22050 + 5000, 64);  // beats at 0 and 22050
    generator.setPattern({0, 3, 0.5});
    render.run(3 * 22050 - render.position(), 64);
    // The beat at 22050 was under way: no clicks inside it; from 44100 on, thirds of a beat.
    EXPECT_EQ(onsetsBetween(render, 0, 3 * 22050),
              (std::vector<std::uint64_t>{0, 22050, 44100, 44100 + 7350, 44100 + 14700}));
    EXPECT_EQ(generator.nextBarLines(), (std::array<std::uint64_t, 2>{66150, 132300}));
    // Switched off between two beats: the next beat comes alone, where it always would.
    generator.setPattern({0, 1, 0.5});
    render.run(2 * 22050 + 10, 64);
    EXPECT_EQ(onsetsBetween(render, 3 * 22050, render.position()),
              (std::vector<std::uint64_t>{66150, 88200, 110250}));
}

// A song in another metre and division takes over on the bar line with its own pattern.
TEST(ClickPatternRender, ABarLineChangeBringsItsOwnPattern) {
    ClickGenerator generator;
    generator.initialize(floatWav({kMain}, kRate), floatWav({kAccent}, kRate), 120, 1.0, false, 4,
                         kRate);
    generator.play();
    OfflineRender render(generator, kRate);
    render.run(1000, 64);
    // 7/8 at a shown 60 (eighths at 120), 2+2+3, each eighth halved.
    generator.changeAt(
        88200, {.tempo = 120, .beatsPerBar = 7, .pattern = {(1U << 2U) | (1U << 4U), 2, 0.4}});
    render.run(88200 + 7 * 22050 + 10 - render.position(), 64);
    const std::vector<std::uint64_t> onsets = onsetsBetween(render, 88200, render.position());
    ASSERT_EQ(onsets.size(), 15U);
    for (std::size_t k = 0; k < onsets.size(); ++k) EXPECT_EQ(onsets[k], 88200 + k * 11025) << k;
    EXPECT_FLOAT_EQ(render.left(88200), kAccent);
    EXPECT_FLOAT_EQ(render.left(88200 + 11025), kMain * 0.4F);
    EXPECT_FLOAT_EQ(render.left(88200 + 2 * 22050), kAccent * ClickPattern::kGroupAccentLevel);
    EXPECT_FLOAT_EQ(render.left(88200 + 3 * 22050), kMain);
    EXPECT_FLOAT_EQ(render.left(88200 + 4 * 22050), kAccent * ClickPattern::kGroupAccentLevel);
}

// The spoken count stands alone: no click between its words, the division begins after it.
TEST(ClickPatternRender, NothingClicksBetweenTheWordsOfTheCountIn) {
    ClickGenerator generator;
    generator.initialize(floatWav({kMain}, kRate), {}, 120, 1.0, false, 2, kRate);
    generator.setPattern({0, 2, 0.5});
    generator.setCountIn({floatWav({0.9F}, kRate), floatWav({0.8F}, kRate)});
    generator.play();
    OfflineRender render(generator, kRate);
    render.run(2 * 44100 + 10, 64);
    EXPECT_EQ(render.onsets(), (std::vector<std::uint64_t>{0, 22050, 44100, 44100 + 11025, 66150,
                                                           66150 + 11025, 88200}));
    EXPECT_FLOAT_EQ(render.left(0), 0.9F);
    EXPECT_FLOAT_EQ(render.left(22050), 0.8F);
    EXPECT_FLOAT_EQ(render.left(44100 + 11025), kMain * 0.5F);
}

}  // namespace
}  // namespace velmora::test
