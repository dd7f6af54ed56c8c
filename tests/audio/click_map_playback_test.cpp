// A song's click map played by the real click generator, rendered offline: every click on the
// frame the map's timeline gives it, with the sound its place in the bar calls for; the course
// changed on the next bar line however close the command comes; the end heard and reported.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "audio/click_map_timeline.h"
#include "click_generator_fixtures.h"

namespace velmora::test {
namespace {

ClickMapSection section(std::uint32_t bars, int beats, double bpm, double bpmEnd,
                        std::uint32_t groupStarts = 0, int clicksPerBeat = 1, bool eighths = false,
                        bool vamp = false) {
    ClickMapSection s;
    s.bars = bars;
    s.beatsPerBar = beats;
    s.bpm = bpm;
    s.bpmEnd = bpmEnd;
    s.pattern.groupStarts = groupStarts;
    s.pattern.clicksPerBeat = clicksPerBeat;
    s.eighthNotes = eighths;
    s.vamp = vamp;
    return s;
}

// Metre, groups, division and tempo all change from section to section, one of them gradually.
const std::vector<ClickMapSection> kSong = {
    section(2, 4, 120, 120),
    section(2, 3, 97, 97, 1U << 2, 2),
    section(2, 4, 100, 140),
    section(1, 6, 80, 80, 1U << 3, 1, true),
};

struct Heard {
    std::vector<ClickTrack::MapBeat> beats;
    std::vector<int> ticks;
    int ended = 0;
};

// The generator with sounds whose first sample tells which they are, its signals recorded.
struct MapRig {
    explicit MapRig(std::uint32_t sampleRate) : render(generator, sampleRate), rate(sampleRate) {
        generator.initialize(floatWav(kMainSound, rate), floatWav(kAccentSound, rate), 120, 100,
                             true, 4, static_cast<int>(rate));
        QObject::connect(&generator, &ClickGenerator::mapBeat,
                         [this](int section, int bar, int bars, int beat, int beatsPerBar) {
                             heard.beats.push_back({section, bar, bars, beat, beatsPerBar});
                         });
        QObject::connect(&generator, &ClickGenerator::tick,
                         [this](int tick) { heard.ticks.push_back(tick); });
        QObject::connect(&generator, &ClickGenerator::mapEnded, [this] { ++heard.ended; });
        render.afterBlock = [this] { generator.deliverHeardTicks(); };
    }
    void renderTo(std::uint64_t frame, std::uint32_t block) {
        render.run(frame - render.position(), block);
    }

    ClickGenerator generator;
    OfflineRender render;
    std::uint32_t rate;
    Heard heard;
};

// The plan's click frames from `from` up to (not including) `until`.
std::vector<std::uint64_t> framesOf(const ClickMapTimeline& plan, std::uint64_t from = 0,
                                    std::uint64_t until = UINT64_MAX) {
    std::vector<std::uint64_t> frames;
    for (std::uint64_t i = plan.firstClickFrom(from); const auto click = plan.click(i); ++i) {
        if (click->frame >= until) break;
        frames.push_back(click->frame);
    }
    return frames;
}

// What the first sample of a click must be, from its place in the bar.
float expectedLevel(const ClickMapTimeline::Click& click, const ClickMapTimeline& plan) {
    if (!click.isBeat())
        return kMainSound[0] *
               static_cast<float>(plan.section(click.section).pattern.subdivisionVolume) / 100.0F;
    if (click.isBarLine()) return kAccentSound[0];
    if (click.opensGroup) return kAccentSound[0] * ClickPattern::kGroupAccentLevel;
    return kMainSound[0];
}

struct PlaybackCase {
    std::uint32_t rate;
    std::uint32_t block;
};

void PrintTo(const PlaybackCase& c, std::ostream* os) {
    *os << c.rate << " Hz in blocks of " << c.block;
}

class MapPlayback : public ::testing::TestWithParam<PlaybackCase> {};

TEST_P(MapPlayback, EveryClickFallsOnItsTimelineFrameWithItsSoundAndTheEndIsReported) {
    const PlaybackCase c = GetParam();
    MapRig rig(c.rate);
    const ClickMapTimeline plan(kSong, c.rate, 0);
    rig.generator.playMap(kSong, 0);
    const std::uint64_t end = *plan.endFrame();
    rig.renderTo(end + c.rate, c.block);

    const std::vector<std::uint64_t> onsets = rig.render.onsets();
    ASSERT_EQ(onsets, framesOf(plan)) << "and nothing after the end on " << end;
    std::size_t beats = 0;
    for (std::uint64_t i = 0; const auto click = plan.click(i); ++i) {
        ASSERT_FLOAT_EQ(rig.render.left(click->frame), expectedLevel(*click, plan))
            << "click " << i << " (section " << click->section << ", bar " << click->bar
            << ", beat " << click->beatInBar << ")";
        if (!click->isBeat()) continue;
        ASSERT_LT(beats, rig.heard.beats.size());
        const ClickTrack::MapBeat& heard = rig.heard.beats[beats];
        EXPECT_EQ(heard.section, static_cast<int>(click->section));
        EXPECT_EQ(heard.bar, static_cast<int>(click->bar));
        EXPECT_EQ(heard.bars, static_cast<int>(plan.section(click->section).bars));
        EXPECT_EQ(heard.beat, static_cast<int>(click->beatInBar));
        EXPECT_EQ(heard.beatsPerBar, plan.section(click->section).beatsPerBar);
        EXPECT_EQ(rig.heard.ticks[beats], static_cast<int>(beats));
        ++beats;
    }
    EXPECT_EQ(rig.heard.beats.size(), beats);
    EXPECT_EQ(rig.heard.ended, 1);
    EXPECT_FALSE(rig.generator.nextBarLines()) << "no bar lines once the map is over";
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, MapPlayback,
                         ::testing::Values(PlaybackCase{44100, 1}, PlaybackCase{44100, 97},
                                           PlaybackCase{48000, 512}, PlaybackCase{22050, 4096}));

TEST(MapPlaybackBars, BarLinesAreTheMapsAndTheEndOfTheMapIsTheLast) {
    MapRig rig(44100);
    const ClickMapTimeline plan(kSong, 44100, 0);
    rig.generator.playMap(kSong, 0);
    rig.renderTo(1000, 64);
    using Lines = std::array<std::uint64_t, 2>;
    EXPECT_EQ(rig.generator.nextBarLines(), Lines({88200, 176400}));
    // In the last bar: the end of the map, and nothing after it.
    const std::uint64_t lastBar = plan.nextBarLine(*plan.sectionStart(3))->frame;
    rig.renderTo(lastBar + 1, 64);
    EXPECT_EQ(rig.generator.nextBarLines(), Lines({*plan.endFrame(), *plan.endFrame()}));
}

// A plan to follow by hand: 2 bars of 4/4 at 120 (a beat 22,050 frames, a bar 88,200), a 2-bar
// vamp in 3/4 at 150, and a last bar of 4/4 at 90.
const std::vector<ClickMapSection> kVampSong = {
    section(2, 4, 120, 120),
    section(2, 3, 150, 150, 0, 1, false, true),
    section(1, 4, 90, 90),
};
// Its last section three bars long: leaving it ends the map.
const std::vector<ClickMapSection> kLongEnding = {section(2, 4, 120, 120), section(3, 4, 120, 120)};

enum class Command { next, restart };

struct WindowCase {
    const char* name;
    const std::vector<ClickMapSection>* song;
    Command command;
    std::uint64_t barLine;      // the bar line ahead when the command comes
    std::uint64_t before;       // frames before it the command comes
    std::size_t continuesWith;  // section played from there (past the last: the map ends)
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class MapCommands : public ::testing::TestWithParam<WindowCase> {};

// The command reaches the audio thread at the block that starts where it was given, so "right on
// the bar line" is a block that starts there: that bar line is the one changed.
TEST_P(MapCommands, LandOnTheNextBarLineNotYetRendered) {
    const WindowCase c = GetParam();
    constexpr std::uint32_t kRate = 44100;
    MapRig rig(kRate);
    const ClickMapTimeline plan(*c.song, kRate, 0);
    rig.generator.playMap(*c.song, 0);
    rig.renderTo(c.barLine - c.before, 61);
    if (c.command == Command::next)
        rig.generator.nextSection();
    else
        rig.generator.restartSection();
    const ClickMapTimeline after = plan.continuedAt(c.continuesWith, 0, c.barLine);
    const std::uint64_t until = after.endFrame().value_or(c.barLine + 10 * kRate) + kRate;
    rig.renderTo(until, 61);

    std::vector<std::uint64_t> expected = framesOf(plan, 0, c.barLine);
    for (const std::uint64_t frame : framesOf(after, 0, until)) expected.push_back(frame);
    EXPECT_EQ(rig.render.onsets(), expected);
    const bool goesOn = c.continuesWith < c.song->size();
    EXPECT_FLOAT_EQ(rig.render.left(c.barLine), goesOn ? kAccentSound[0] : 0.0F);
    EXPECT_EQ(rig.heard.ended, after.endFrame() ? 1 : 0);
}

// Bar lines: section 1 starts on 176,400; its bars are 3 beats of 17,640; section 2 would come
// on its release.
INSTANTIATE_TEST_SUITE_P(
    InTheLastBeatAndOnTheBarLine, MapCommands,
    ::testing::Values(
        WindowCase{"next at the start of the last beat", &kVampSong, Command::next, 88200, 22050,
                   1},
        WindowCase{"next a frame before the bar line", &kVampSong, Command::next, 88200, 1, 1},
        WindowCase{"next right on the bar line", &kVampSong, Command::next, 88200, 0, 1},
        WindowCase{"restart at the start of the last beat", &kVampSong, Command::restart, 88200,
                   22050, 0},
        WindowCase{"restart a frame before the bar line", &kVampSong, Command::restart, 88200, 1,
                   0},
        WindowCase{"restart right on the bar line", &kVampSong, Command::restart, 88200, 0, 0},
        WindowCase{"next in the vamp's first bar releases it", &kVampSong, Command::next,
                   176400 + 52920, 1, 2},
        WindowCase{"restart in the vamp goes back to its first bar", &kVampSong, Command::restart,
                   176400 + 52920, 17640, 1},
        WindowCase{"next in the last section ends the map there", &kLongEnding, Command::next,
                   264600, 1, 2},
        WindowCase{"restart in the last section's second bar", &kLongEnding, Command::restart,
                   352800, 22050, 1}));

TEST(MapCommandsBeyond, TheLatestCommandForABarLineWinsAndNoneActsWithoutAMap) {
    constexpr std::uint32_t kRate = 44100;
    MapRig rig(kRate);
    const ClickMapTimeline plan(kVampSong, kRate, 0);
    rig.generator.initialize(floatWav(kMainSound, kRate), floatWav(kAccentSound, kRate), 120, 100,
                             true, 4, kRate);
    rig.generator.play();
    rig.renderTo(10000, 64);
    rig.generator.nextSection();  // a plain click has no sections
    rig.renderTo(100000, 64);
    EXPECT_EQ(rig.render.onsets(), (std::vector<std::uint64_t>{0, 22050, 44100, 66150, 88200}));

    rig.generator.stop();
    rig.renderTo(200000, 64);
    rig.generator.playMap(kVampSong, 0);
    rig.renderTo(200000 + 30000, 64);
    rig.generator.nextSection();
    rig.generator.restartSection();
    rig.renderTo(200000 + 88200 * 3, 64);
    const ClickMapTimeline started = plan.continuedAt(0, 0, 200000);
    std::vector<std::uint64_t> expected = {0, 22050, 44100, 66150, 88200};
    for (const std::uint64_t f : framesOf(started, 0, 288200)) expected.push_back(f);
    for (const std::uint64_t f : framesOf(started.continuedAt(0, 0, 288200), 0, 200000 + 88200 * 3))
        expected.push_back(f);
    EXPECT_EQ(rig.render.onsets(), expected);
}

// Word n is 300 frames at the level 0.1 * (n + 1): its value names it.
QList<QByteArray> numberedWords(int count, std::uint32_t rate) {
    QList<QByteArray> words;
    for (int n = 0; n < count; ++n)
        words << floatWav(std::vector<float>(300, 0.1F * static_cast<float>(n + 1)), rate);
    return words;
}

TEST(MapCountIn, TheMapsFirstBarIsCountedInItsMetreThenItClicks) {
    constexpr std::uint32_t kRate = 44100;
    const std::vector<ClickMapSection> song = {section(1, 3, 97, 97, 0, 2),
                                               section(1, 4, 120, 120)};
    MapRig rig(kRate);
    rig.generator.setCountIn(numberedWords(12, kRate));
    rig.generator.playMap(song, 0);
    const ClickMapTimeline plan(song, kRate, 0);
    rig.renderTo(*plan.endFrame() + 100, 100);
    for (std::uint64_t i = 0; const auto click = plan.click(i); ++i) {
        SCOPED_TRACE("click " + std::to_string(i));
        const bool counted = click->section == 0;
        if (counted && click->isBeat()) {
            EXPECT_FLOAT_EQ(rig.render.left(click->frame),
                            0.1F * static_cast<float>(click->beatInBar + 1));
        } else if (counted) {
            EXPECT_EQ(rig.render.left(click->frame), 0.0F) << "nothing clicks between the words";
        } else {
            EXPECT_FLOAT_EQ(rig.render.left(click->frame), expectedLevel(*click, plan));
        }
    }
}

}  // namespace
}  // namespace velmora::test
