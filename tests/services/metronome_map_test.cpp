// The metronome playing a song's click map through the real click generator, rendered offline:
// what each command a musician can give just before a bar line does to the clicks, song changes
// on a bar line into and out of a map, the heard position and the end of the map.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "audio/click_generator_fixtures.h"
#include "audio/click_map_timeline.h"
#include "audio/click_schedule.h"
#include "audio/click_sound_decoder.h"
#include "services/metronome_service.h"

namespace velmora::test {
namespace {

// The rate the service itself runs at, 44,100 frames a second, so the frame numbers below come out
// whole: a beat at 120 lasts 22,050 frames and a bar of four 88,200.
constexpr std::uint32_t kRate = MetronomeService::kSampleRate;

// Builds one section with the fields these tests vary. A bpmEnd equal to bpm keeps the tempo
// steady, a different one makes it glide. Bit n of groupStarts marks beat n, counted from zero, as
// the start of a group, so 1U << 3 splits six beats into 3+3; the first beat needs no bit.
ClickMapSection section(std::uint32_t bars, int beats, double bpm, double bpmEnd,
                        std::uint32_t groupStarts = 0) {
    ClickMapSection s;
    s.bars = bars;
    s.beatsPerBar = beats;
    s.bpm = bpm;
    s.bpmEnd = bpmEnd;
    s.pattern.groupStarts = groupStarts;
    return s;
}

// 2 bars of 4/4 at 120 (bar lines every 88,200 frames), then 6/4 grouped 3+3 speeding up.
const std::vector<ClickMapSection> kSong = {section(2, 4, 120, 120),
                                            section(2, 6, 90, 130, 1U << 3)};
// Three beats at 150 take 3 x 17,640 = 52,920 frames and four at 80 take 4 x 33,075 = 132,300.
// Started on frame 88,200, the second section therefore begins on 141,120 and the map ends on
// 273,420.
const std::vector<ClickMapSection> kOtherSong = {section(1, 3, 150, 150), section(1, 4, 80, 80)};

// The service wired to a generator that is rendered by hand instead of by a sound device, with
// everything the service reports collected in lists. Its callbacks hold this object's address, so
// a rig has to stay where it was built.
struct Rig {
    Rig() {
        service.loadSounds();
        // Sounds whose first sample tells them apart, so an onset is the first loud frame.
        generator.setSounds(floatWav(kMainSound, kRate), floatWav(kAccentSound, kRate));
        // Ticks for the clicks already rendered are handed on after each block. The beats, map
        // positions and end that the service reports follow from them, so they advance in step
        // with the render and the tests need no waiting.
        render.afterBlock = [this] { generator.deliverHeardTicks(); };
        service.setPositionCallback(
            [this](MetronomeService::MapPosition at) { positions.push_back(at); });
        service.setEndedCallback([this] { ++ended; });
    }
    // The frame is absolute and not itself rendered: after renderTo(88200) the last frame out is
    // 88,199, and a command given then can still act on 88,200. The subtraction is unsigned, so
    // the target must not lie before the current position.
    void renderTo(std::uint64_t frame, std::uint32_t block = 64) {
        render.run(frame - render.position(), block);
    }

    // Declared ahead of the service and the render, which both refer to it, so that it is built
    // before them and destroyed after them.
    ClickGenerator generator;
    std::vector<int> beats;
    // The accent flag is dropped here, since these tests compare only which beat lamp lights.
    MetronomeService service{&generator, [this](int beat, bool) { beats.push_back(beat); }};
    OfflineRender render{generator, kRate};
    std::vector<MetronomeService::MapPosition> positions;
    int ended = 0;
};

// Lists the plan's clicks before the given frame, which is itself left out. The loop ends at that
// frame or when the plan has no further click, so UINT64_MAX asks for the whole map.
std::vector<std::uint64_t> framesOf(const ClickMapTimeline& plan, std::uint64_t until) {
    std::vector<std::uint64_t> frames;
    for (std::uint64_t i = 0; const auto click = plan.click(i); ++i) {
        if (click->frame >= until) break;
        frames.push_back(click->frame);
    }
    return frames;
}

// Works out the clicks of a steady tempo, the first on the starting frame and the end left out.
// Each is computed from the start by its number and not by adding up periods, so no rounding piles
// up. From 88,200 at 100 they fall on 88,200, 114,660, 141,120 and so on.
std::vector<std::uint64_t> plainClicks(std::uint64_t from, int tempo, std::uint64_t until) {
    std::vector<std::uint64_t> frames;
    for (std::uint64_t k = 0;; ++k) {
        const std::uint64_t frame = from + ClickSchedule::framesToClick(k, kRate, tempo);
        if (frame >= until) return frames;
        frames.push_back(frame);
    }
}

enum class Given { stop, start, tempoChange, songChangeToPlain, songChangeToMap };

// One command and the moment it is given. Zero frames before the bar line means that everything up
// to 88,199 is already rendered and the bar line is the very next frame.
struct WindowCase {
    const char* name;
    Given command;
    std::uint64_t before;  // frames before the bar line on 88,200
};

// GoogleTest finds this by its name and argument type and prints it for a failing case, where it
// would otherwise show the raw bytes of the struct.
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name << ", " << c.before << " frames before the bar line";
}

class MusicianInTheLastBeat : public ::testing::TestWithParam<WindowCase> {};

// Plays the map up to the moment of the command, gives it, plays on past the end of every map, and
// compares the whole list of onsets with one worked out from the timelines. A click that is lost,
// doubled or moved by a single frame therefore fails the case.
TEST_P(MusicianInTheLastBeat, EachCommandActsOnTheClicksAsItShould) {
    const WindowCase c = GetParam();
    constexpr std::uint64_t kBarLine = 88200;
    // Late enough for both maps to end. The first song has 176,400 frames of 4/4, then twelve
    // beats of at most 29,400 each, the length of a beat at 90, so it is over by 529,200.
    constexpr std::uint64_t kUntil = 600000;
    Rig rig;
    rig.service.setMap(kSong);
    rig.service.start();
    const std::uint64_t given = kBarLine - c.before;
    rig.renderTo(given);

    // The settings of the next song, used just by the two song changes. An empty map makes it a
    // plain click, which takes its tempo and metre from bpm and beatsPerMeasure.
    MetronomeService::Settings next = rig.service.settings();
    next.bpm = 100;
    next.beatsPerMeasure = 3;
    next.map = c.command == Given::songChangeToMap ? kOtherSong : std::vector<ClickMapSection>{};
    switch (c.command) {
        case Given::stop:
            rig.service.stop();
            break;
        case Given::start:
            rig.service.start();
            break;
        case Given::tempoChange:
            rig.service.changeTempo(150);
            break;
        case Given::songChangeToPlain:
        case Given::songChangeToMap:
            // The change names its frame, so the old song keeps its clicks until 88,200 however
            // early the command comes. With zero frames before the bar line, that frame is the
            // next one to be rendered and must still be caught.
            rig.service.changeOnDownbeat(kBarLine, next, true);
            break;
    }
    rig.renderTo(kUntil);

    const ClickMapTimeline plan(kSong, kRate, 0);
    std::vector<std::uint64_t> expected;
    switch (c.command) {
        case Given::stop:
            // A stop acts at once and does not wait for the bar line. Given 22,050 frames early it
            // falls on 66,150, exactly the fourth beat, and that beat is already silent: only 0,
            // 22,050 and 44,100 sound. Given one frame early, the fourth beat has sounded.
            expected = framesOf(plan, given);
            break;
        case Given::start:
        case Given::tempoChange:
            // A second start does not begin the map again, and a new tempo does not touch it,
            // because a map's sections carry their own tempos. Both commands leave the clicks as
            // planned.
            expected = framesOf(plan, kUntil);
            break;
        case Given::songChangeToPlain:
            // The old map gives up its own click on the bar line, so the frame 88,200 is listed
            // once, as the first click of the new song.
            expected = framesOf(plan, kBarLine);
            for (const std::uint64_t f : plainClicks(kBarLine, 100, kUntil)) expected.push_back(f);
            break;
        case Given::songChangeToMap: {
            expected = framesOf(plan, kBarLine);
            const ClickMapTimeline other(kOtherSong, kRate, kBarLine);
            for (const std::uint64_t f : framesOf(other, kUntil)) expected.push_back(f);
            break;
        }
    }
    EXPECT_EQ(rig.render.onsets(), expected);
    // By then every map has played to its end; only a plain click goes on.
    EXPECT_EQ(rig.service.running(), c.command == Given::songChangeToPlain);
}

INSTANTIATE_TEST_SUITE_P(
    StopStartTempoAndSongChanges, MusicianInTheLastBeat,
    ::testing::Values(WindowCase{"stop", Given::stop, 22050}, WindowCase{"stop", Given::stop, 1},
                      WindowCase{"start again", Given::start, 1},
                      WindowCase{"start again", Given::start, 0},
                      WindowCase{"tempo change", Given::tempoChange, 22050},
                      WindowCase{"tempo change", Given::tempoChange, 0},
                      WindowCase{"song change to a plain click", Given::songChangeToPlain, 22050},
                      WindowCase{"song change to a plain click", Given::songChangeToPlain, 1},
                      WindowCase{"song change to a plain click", Given::songChangeToPlain, 0},
                      WindowCase{"song change to another map", Given::songChangeToMap, 22050},
                      WindowCase{"song change to another map", Given::songChangeToMap, 1},
                      WindowCase{"song change to another map", Given::songChangeToMap, 0}));

// Goes from a plain click into a map and out again, both times on an exact frame. The three
// stretches are joined in one list of expected onsets, so a gap or a double click at either seam
// would show.
TEST(MetronomeMap, ASongChangeIntoAMapStartsItOnTheBarLineAndOutOfItAPlainClickGoesOn) {
    Rig rig;
    rig.service.start();  // a plain song at 120 in 4/4
    rig.renderTo(50000);
    EXPECT_FALSE(rig.service.heardPosition()) << "a plain click has no place in a map";

    MetronomeService::Settings withMap = rig.service.settings();
    withMap.map = kOtherSong;
    rig.service.changeOnDownbeat(88200, withMap, true);
    const ClickMapTimeline other(kOtherSong, kRate, 88200);
    // The second section starts on 88,200 + 52,920 = 141,120. Rendering 100 frames more takes the
    // click on that frame out of the generator, so its tick has reached the service before the
    // position is read.
    const std::uint64_t secondBar = *other.sectionStart(1);
    rig.renderTo(secondBar + 100);
    using Position = MetronomeService::MapPosition;
    EXPECT_EQ(rig.service.heardPosition(), (Position{1, 0, 1, 4}));

    MetronomeService::Settings plain = rig.service.settings();
    plain.map.clear();
    plain.bpm = 90;
    // The change is due on the very frame where the map ends, 273,420. It has to win over the end,
    // or the service would report the map as ended and stop.
    rig.service.changeOnDownbeat(*other.endFrame(), plain, true);
    rig.renderTo(*other.endFrame() + 100000);

    std::vector<std::uint64_t> expected = plainClicks(0, 120, 88200);
    for (const std::uint64_t f : framesOf(other, UINT64_MAX)) expected.push_back(f);
    for (const std::uint64_t f : plainClicks(*other.endFrame(), 90, rig.render.position()))
        expected.push_back(f);
    EXPECT_EQ(rig.render.onsets(), expected);
    // One position comes for each bar of the map: section, bar within it, bars in the section,
    // beats in the bar. The plain clicks before and after add none.
    EXPECT_EQ(rig.positions, (std::vector<Position>{{0, 0, 1, 3}, {1, 0, 1, 4}}));
    EXPECT_EQ(rig.ended, 0) << "handed on to the next song, the map did not just end";
    EXPECT_TRUE(rig.service.running());
    EXPECT_FALSE(rig.service.heardPosition());
}

TEST(MetronomeMap, TheEndOfTheMapStopsTheClickAndTellsSoOnce) {
    Rig rig;
    rig.service.setMap(kSong);
    rig.service.start();
    const ClickMapTimeline plan(kSong, kRate, 0);
    // One frame short of the end the last click has long sounded, yet the map still counts as
    // playing: it ends with its last bar and not with its last click.
    rig.renderTo(*plan.endFrame() - 1);
    EXPECT_TRUE(rig.service.running());
    EXPECT_EQ(rig.ended, 0);
    rig.renderTo(*plan.endFrame() + 2 * kRate);
    EXPECT_EQ(rig.ended, 1);
    EXPECT_FALSE(rig.service.running());
    EXPECT_FALSE(rig.service.heardPosition());
    EXPECT_FALSE(rig.service.nextBarLines());
    EXPECT_EQ(rig.render.onsets(), framesOf(plan, UINT64_MAX));
    using Position = MetronomeService::MapPosition;
    EXPECT_EQ(rig.positions,
              (std::vector<Position>{{0, 0, 2, 4}, {0, 1, 2, 4}, {1, 0, 2, 6}, {1, 1, 2, 6}}));
    // The beat lamps follow each section's metre.
    std::vector<int> lamps;
    // Two bars of four give eight lamps, 0 to 3 twice, and two bars of six give twelve, 0 to 5
    // twice. The count starts again at zero where the metre changes.
    for (int b = 0; b < 8; ++b) lamps.push_back(b % 4);
    for (int b = 0; b < 12; ++b) lamps.push_back(b % 6);
    EXPECT_EQ(rig.beats, lamps);

    // Started again, the map plays from its top.
    rig.service.nextSection();  // no map plays: nothing to do
    const std::uint64_t again = rig.render.position();
    rig.service.start();
    rig.renderTo(again + 100000);
    // The very first frame after the start holds the first sample of the accent sound, the one a
    // bar's first beat plays, so the map did not resume from somewhere in its middle.
    EXPECT_EQ(rig.render.left(again), kAccentSound[0]);
    EXPECT_TRUE(rig.service.running());
}

// A map's groups sound only with the song's accent on, as a plain song's do.
TEST(MetronomeMap, GroupAccentsFollowTheSongsAccent) {
    for (const bool accent : {false, true}) {
        SCOPED_TRACE(accent ? "accent on" : "accent off");
        Rig rig;
        rig.service.setAccent(accent);
        // Changing the accent makes the service send its own sound files to the generator, so the
        // marked sounds are put back before anything is rendered.
        rig.generator.setSounds(floatWav(kMainSound, kRate), floatWav(kAccentSound, kRate));
        rig.service.setMap(kSong);
        rig.service.start();
        const ClickMapTimeline plan(kSong, kRate, 0);
        // The first section has 2 x 4 = 8 clicks, numbered 0 to 7. Number 8 opens the 6/4 bar, and
        // 8 + 3 is the beat that the group bit marks.
        const std::uint64_t groupBeat = plan.click(8 + 3)->frame;  // 4th beat of the 6/4 bar
        rig.renderTo(groupBeat + 10);
        EXPECT_FLOAT_EQ(rig.render.left(groupBeat),
                        accent ? kAccentSound[0] * ClickPattern::kGroupAccentLevel : kMainSound[0]);
    }
}

// The guide through the service: the count-in's own recorded words for the count, the section's
// name from the word source, each from its first sample on its beat; off, only clicks.
TEST(MetronomeMap, TheGuideSpeaksOnItsBeatsOnlyWhenOn) {
    // Each section is a single bar, so a section and a beat name one click. The bars last 88,200,
    // 79,380 and 88,200 frames.
    const std::vector<ClickMapSection> song = {section(1, 4, 120, 120), section(1, 3, 100, 100),
                                               section(1, 4, 120, 120)};
    const ClickMapTimeline plan(song, kRate, 0);
    const QByteArray chorus = floatWav(std::vector<float>(8000, 0.6F), kRate);
    // Plays the same song with the guide on or off, everything else being equal. Subtracting the
    // second render from the first then takes the clicks away and leaves the spoken words. The rig
    // goes on the heap because its callbacks point back into it.
    const auto renderWith = [&](bool guide) {
        auto rig = std::make_unique<Rig>();
        rig->service.setGuideWordSource([&chorus](const QString& name) {
            // An empty array stands for a name without a recording. "Intro" and "Ponte 7" get one,
            // so just the middle section is announced by name.
            return name == QStringLiteral("Refrão") ? chorus : QByteArray();
        });
        rig->service.setGuide(guide);
        rig->service.setMap(
            song, {QStringLiteral("Intro"), QStringLiteral("Refrão"), QStringLiteral("Ponte 7")});
        rig->service.start();
        rig->renderTo(*plan.endFrame() + kRate);
        return rig;
    };
    const auto with = renderWith(true);
    const auto without = renderWith(false);
    EXPECT_EQ(without->render.onsets(), framesOf(plan, UINT64_MAX)) << "off: the clicks alone";

    const auto beatOf = [&](std::uint32_t s, std::uint32_t b) {
        for (std::uint64_t i = 0; const auto click = plan.click(i); ++i)
            if (click->section == s && click->beatInBar == b) return click->frame;
        return std::uint64_t{0};
    };
    // Decodes the word with the decoder's own conversion to the render's rate, so that it can be
    // compared with the render sample by sample.
    const auto recorded = [](const char* name) {
        QFile file(QStringLiteral(":/assets/audio/count/%1.wav").arg(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = file.readAll();
        return ClickSoundDecoder::decode(
                   {bytes.constData(), static_cast<std::size_t>(bytes.size())}, kRate)
            .samples;
    };
    // "Refrão" on the first beat of the bar before it, then "tres", "quatro"; before the unnamed
    // last section only "dois", "tres".
    struct Said {
        std::uint64_t beat;
        std::vector<float> samples;
    };
    // In the first bar the name takes the first beat, the second stays without a word, and the
    // count follows on 44,100 and 66,150. In the second bar no name is spoken and the count
    // already starts on its second beat, at 88,200 + 26,460 = 114,660.
    const std::vector<Said> said = {{beatOf(0, 0), std::vector<float>(8000, 0.6F)},
                                    {beatOf(0, 2), recorded("tres")},
                                    {beatOf(0, 3), recorded("quatro")},
                                    {beatOf(1, 1), recorded("dois")},
                                    {beatOf(1, 2), recorded("tres")}};
    // The track the guide alone should give: silence with each word added in from its beat. Adding
    // instead of overwriting keeps the sum right where a word is still sounding when the next one
    // starts.
    std::vector<float> expected(with->render.position(), 0.0F);
    for (const Said& word : said)
        for (std::size_t i = 0; i < word.samples.size() && word.beat + i < expected.size(); ++i)
            expected[word.beat + i] += word.samples[i];
    // Each word found where it matches best, within 10 ms either way of its beat.
    for (const Said& word : said) {
        std::int64_t bestLag = 0;
        double bestError = 1e30;
        // The word on frame 0 cannot be looked for any earlier, as the frame number would turn
        // negative, so its search begins at 0. The others begin 441 frames, 10 ms, before their
        // beat.
        const std::int64_t earliest =
            -std::min<std::int64_t>(441, static_cast<std::int64_t>(word.beat));
        for (std::int64_t lag = earliest; lag <= 441; ++lag) {
            double error = 0;
            for (std::size_t i = 0; i < word.samples.size(); ++i) {
                const auto f =
                    static_cast<std::uint64_t>(static_cast<std::int64_t>(word.beat + i) + lag);
                if (f >= expected.size()) break;
                const double heard = with->render.left(f) - without->render.left(f) -
                                     (expected[f] - word.samples[i]);
                error += (heard - word.samples[i]) * (heard - word.samples[i]);
            }
            if (error < bestError) {
                bestError = error;
                bestLag = lag;
            }
        }
        std::cout << "guide word due on frame " << word.beat << " starts " << bestLag
                  << " frames from it\n";
        EXPECT_LE(std::abs(bestLag), static_cast<std::int64_t>(kRate / 1000));
    }
    float worst = 0.0F;
    for (std::uint64_t f = 0; f < expected.size(); ++f)
        worst = std::max(worst,
                         std::fabs(with->render.left(f) - without->render.left(f) - expected[f]));
    // The small margin leaves room for float rounding when the clicks are added and taken away
    // again. It covers the silent stretches too, so a stray word anywhere in the render would be
    // caught.
    EXPECT_LT(worst, 1e-5F) << "the words, at full level, and nothing else";
}

}  // namespace
}  // namespace velmora::test
