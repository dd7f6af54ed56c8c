/*
 * Drives the metronome service against a generator that plays nothing and writes down each command
 * it receives as text. Most tests bring the service to its ready state, empty that log, call a few
 * setters or transport methods and compare the log exactly, so the order of commands and the
 * absence of extra ones count as much as their values. In the other direction the tests send ticks
 * by hand and look at the beats the service makes of them. Before loadSounds, and again after
 * dispose, the service keeps its settings but sends nothing. Click patterns and levels are
 * recorded in lists of their own, apart from the commands.
 */
#include "services/metronome_service.h"

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/session/log_capture.h"
#include "support/session/recording_click_generator.h"

namespace velmora::test {
namespace {

// Reads a sound from the resources built into the program. A file that cannot be opened gives an
// empty array, so a caller's check for emptiness covers a missing file as well as an empty one.
QByteArray shippedAsset(const char* name) {
    QFile file(QStringLiteral(":/assets/audio/%1.wav").arg(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using Commands = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so no setting or logged command carries over. The
// generator and the list of beats are declared before the service that uses them, and so outlive
// it.
class MetronomeServiceTest : public ::testing::Test {
  protected:
    // Ready state with the command log emptied.
    void loadAndClear() {
        service.loadSounds();
        generator.commands.clear();
    }

    RecordingClickGenerator generator;
    std::vector<std::pair<int, bool>> beats;
    MetronomeService service{
        &generator, [this](int beat, bool isAccent) { beats.emplace_back(beat, isAccent); }};
};

TEST_F(MetronomeServiceTest, LoadSoundsInitializesWithTheServicesOwnSettings) {
    LogCapture log;
    service.loadSounds();
    // With the accent off, the main sound also fills the accent's place, hence beep twice. The
    // route follows as a command of its own, because initialize does not carry it.
    EXPECT_EQ(generator.commands,
              (Commands{"initialize beep beep tempo=120 level=1 ticks=on beats=4 rate=44100",
                        "setRoute 0 0"}));
    EXPECT_TRUE(log.contains("[Metronome] Loaded (bpm=120, ts=4, sound=beep, vol=100)"));
    EXPECT_TRUE(service.nativeReady());
    EXPECT_FALSE(service.running());

    // Again: the old generator state is destroyed first, a running click is dropped silently.
    service.start();
    generator.commands.clear();
    service.loadSounds();
    EXPECT_EQ(generator.commands.front(), "destroy");
    // Besides the destroy there is room just for the same initialize and setRoute as the first
    // time. No stop is sent for the click that was running.
    EXPECT_EQ(generator.commands.size(), 3U);
    EXPECT_FALSE(service.running());
}

// A start before the generator is ready already counts as running, but loading does not turn it
// into a click: the service comes out ready and stopped, and needs a new start.
TEST_F(MetronomeServiceTest, StartBeforeLoadSoundsWaitsSilently) {
    service.start();
    EXPECT_TRUE(service.running());
    EXPECT_TRUE(generator.commands.empty());

    service.loadSounds();  // waiting -> ready, not playing
    EXPECT_FALSE(service.running());
    EXPECT_TRUE(service.nativeReady());
    // The generator is ready now, but the service is not running, so the tick must not light a
    // lamp.
    generator.sendTick(0);
    EXPECT_TRUE(beats.empty());

    // Stop in the waiting state sends nothing either.
    MetronomeService waiting(&generator, nullptr);
    generator.commands.clear();
    waiting.start();
    waiting.stop();
    EXPECT_FALSE(waiting.running());
    EXPECT_TRUE(generator.commands.empty());
}

TEST_F(MetronomeServiceTest, StartAndStopSendTheirCommandsOnce) {
    loadAndClear();
    service.setChannel(OutputChannel::ch2);
    generator.commands.clear();
    service.start();
    service.start();
    // Metre, level, tempo and route all go out ahead of play, so the first click already has them.
    // The second start finds the click running and adds nothing, as does the second stop further
    // down.
    EXPECT_EQ(generator.commands,
              (Commands{"setBeatsPerBar 4", "setLevel 1", "setTempo 120", "setRoute 1 0", "play"}));
    generator.commands.clear();
    service.stop();
    service.stop();
    EXPECT_EQ(generator.commands, (Commands{"stop"}));
    EXPECT_FALSE(service.running());
}

TEST_F(MetronomeServiceTest, SetBpmClampsAndSendsWithoutRestarting) {
    loadAndClear();
    service.start();
    generator.commands.clear();
    // The tempo is held between 40 and 240: 20 is stored as 40 and 300 as 240. The last 40 is sent
    // again because 97 came in between.
    for (const auto& [asked, stored] : {std::pair{20, 40}, {300, 240}, {97, 97}, {40, 40}}) {
        service.setBpm(asked);
        EXPECT_EQ(service.bpm(), stored);
    }
    EXPECT_EQ(generator.commands,
              (Commands{"setTempo 40", "setTempo 240", "setTempo 97", "setTempo 40"}));
    EXPECT_TRUE(service.running());
}

// Six beats are counted as eighth notes while the tempo counts quarters, so the generator has to
// click twice as fast: 100 becomes 200. Back in four beats it returns to 100, and the stored bpm
// is never changed.
TEST_F(MetronomeServiceTest, CompoundMetreDoublesTheGeneratorTempo) {
    loadAndClear();
    service.setBpm(100);
    service.setBeatsPerMeasure(6);
    EXPECT_EQ(service.generatorTempo(), 200);
    service.setBeatsPerMeasure(4);
    // A change of metre sends the beats first and then the tempo that belongs to them, even though
    // the bpm itself stayed the same.
    EXPECT_EQ(generator.commands, (Commands{"setTempo 100", "setBeatsPerBar 6", "setTempo 200",
                                            "setBeatsPerBar 4", "setTempo 100"}));

    // The doubled tempo also goes out with initialize and start.
    service.setBeatsPerMeasure(6);
    service.loadSounds();
    service.start();
    EXPECT_EQ(generator.commands.back(), "play");
    // A start ends with setTempo, setRoute and play, which puts the tempo third from the end.
    EXPECT_EQ(generator.commands[generator.commands.size() - 3], "setTempo 200");
    EXPECT_NE(std::find(generator.commands.begin(), generator.commands.end(),
                        "initialize beep beep tempo=200 level=1 ticks=on beats=6 rate=44100"),
              generator.commands.end());
}

// The level is one gain times the other, kept within 0 and 1: 1.5 x 2.0 ends at 1, a negative gain
// at 0, and a value that is not a number at 0 as well. The comparison is exact, so rounding to
// whole percents would fail it.
TEST_F(MetronomeServiceTest, ClickLevelIsTheUnroundedProductOfBothGains) {
    loadAndClear();
    struct Case {
        double met;
        double master;
        double sent;
    };
    // 0.33 x 0.33 and 0.005 used to reach the click as 11 % and 1 %.
    const std::vector<Case> cases{{0.7, 0.9, 0.7 * 0.9},    {1.0, 0.0, 0.0},
                                  {1.0, 0.125, 0.125},      {0.33, 0.33, 0.33 * 0.33},
                                  {1.5, 2.0, 1.0},          {-0.5, 1.0, 0.0},
                                  {std::nan(""), 1.0, 0.0}, {0.005, 1.0, 0.005}};
    std::vector<double> expected;
    for (const Case& c : cases) {
        service.setVolume(c.met, c.master);
        EXPECT_EQ(service.clickLevel(), c.sent) << c.met << " x " << c.master;
        expected.push_back(c.sent);
    }
    EXPECT_EQ(generator.levels, expected);
    // The metronome's own gain is kept apart from the product, so it can be read back without the
    // master gain in it.
    EXPECT_DOUBLE_EQ(service.metVolume(), 0.005);
}

// With the accent on, click has an accented file of its own while beep and woodblock share deep.
// With it off, both paths name the same file, so a bar's first beat sounds like the others.
TEST_F(MetronomeServiceTest, SoundPathsFollowSoundAndAccent) {
    struct Case {
        const char* sound;
        bool accent;
        const char* main;
        const char* accented;
    };
    for (const Case& c :
         {Case{"beep", true, "beep", "deep"}, Case{"beep", false, "beep", "beep"},
          Case{"click", true, "click", "click_accent"}, Case{"click", false, "click", "click"},
          Case{"woodblock", true, "woodblock", "deep"},
          Case{"woodblock", false, "woodblock", "woodblock"}}) {
        // The paths follow from the settings alone, so a service without a generator is enough
        // here.
        MetronomeService s(nullptr, nullptr);
        s.setSound(QString::fromLatin1(c.sound));
        s.setAccent(c.accent);
        const MetronomeService::SoundPaths paths = s.soundPaths();
        EXPECT_EQ(paths.main, QStringLiteral("assets/audio/%1.wav").arg(QLatin1String(c.main)));
        EXPECT_EQ(paths.accent,
                  QStringLiteral("assets/audio/%1.wav").arg(QLatin1String(c.accented)));
    }
}

TEST_F(MetronomeServiceTest, SoundAndAccentChangesSendTheAssetsOnlyWhenChanged) {
    loadAndClear();
    service.setSound(QStringLiteral("beep"));  // already held
    service.setAccent(false);                  // already held
    EXPECT_TRUE(generator.commands.empty());

    service.setSound(QStringLiteral("click"));
    service.setAccent(true);
    service.setSound(QStringLiteral("beep"));
    // An unknown sound has no asset: with the accent on only the accent is sent, with it off
    // there is nothing to send.
    service.setSound(QStringLiteral("woodblock"));
    service.setAccent(false);
    // Five calls leave four commands. The last one switches the accent off while woodblock is
    // held, which leaves neither sound with an asset.
    EXPECT_EQ(generator.commands, (Commands{"setSounds click click", "setSounds click click_accent",
                                            "setSounds beep deep", "setSounds none deep"}));
}

// The generator counts its ticks on and on, and the service turns them into beats by the
// remainder: in six, ticks 6, 7, 11 and 12 are beats 0, 1, 5 and 0. Tick -1 must give 5, where the
// plain C++ remainder would give -1. The accent flag is set just for beat 0, and then only with
// the accent on.
TEST_F(MetronomeServiceTest, TicksBecomeBeatsInTheBar) {
    loadAndClear();
    service.setBeatsPerMeasure(6);
    generator.sendTick(0);  // stopped: ignored
    EXPECT_TRUE(beats.empty());

    service.start();
    for (int tick : {6, 7, 11, 12, -1}) generator.sendTick(tick);
    service.setAccent(true);
    generator.sendTick(6);
    generator.sendTick(7);
    EXPECT_EQ(
        beats,
        (std::vector<std::pair<int, bool>>{
            {0, false}, {1, false}, {5, false}, {0, false}, {5, false}, {0, true}, {1, false}}));
    EXPECT_EQ(service.currentBeat(), 1);

    service.stop();
    EXPECT_EQ(service.currentBeat(), 0);
    generator.sendTick(8);  // a late tick after stop
    // Five ticks before the accent and two after it make seven. The ticks sent while the service
    // was stopped add nothing.
    EXPECT_EQ(beats.size(), 7U);
}

// A stop drops a change still waiting for its bar line; the next start brings the click to the
// settings the service already shows, the metre included.
TEST_F(MetronomeServiceTest, AStartAfterADroppedBarLineChangeSendsItsSettings) {
    loadAndClear();
    service.start();
    MetronomeService::Settings song;
    song.bpm = 100;
    song.beatsPerMeasure = 6;
    service.changeOnDownbeat(88200, song, true);
    // The change goes out at once with its frame, and the tempo is already doubled for the six
    // beats. The generator holds it until that frame, so a stop can still come first.
    EXPECT_EQ(generator.commands.back(), "changeAt 88200 tempo=200 beats=6");
    service.stop();
    generator.commands.clear();
    service.start();
    // Metre and tempo are those of the dropped change. Without setBeatsPerBar in the start, the
    // generator would go on counting four while the service shows six.
    EXPECT_EQ(generator.commands,
              (Commands{"setBeatsPerBar 6", "setLevel 1", "setTempo 200", "setRoute 0 0", "play"}));
}

// setBpm changes the tempo of a running click in place, while applyBpm starts it again from beat
// 0. On a stopped click applyBpm just sends the tempo and does not set it going.
TEST_F(MetronomeServiceTest, ApplyBpmRestartsARunningClick) {
    loadAndClear();
    service.applyBpm();  // stopped: tempo only
    EXPECT_EQ(generator.commands, (Commands{"setTempo 120"}));

    service.start();
    generator.sendTick(2);
    EXPECT_EQ(service.currentBeat(), 2);
    generator.commands.clear();
    service.setBpm(90);
    service.applyBpm();
    EXPECT_EQ(generator.commands,
              (Commands{"setTempo 90", "restart 0 tempo=90 beats=4 level=1 beat=0"}))
        << "the restart is one command, with every setting of the new run";
    EXPECT_TRUE(service.running());
    EXPECT_EQ(service.currentBeat(), 0);

    // A new tempo is one command whether the click runs or not, placed where it is asked to.
    generator.commands.clear();
    // The start point gives the frame and the beat of the new run, and both end up in the restart:
    // frame 48,000, beat 2. After the stop, the same call with 110 shrinks to a plain setTempo.
    service.changeTempo(100, MetronomeService::StartPoint{48000, 2});
    service.stop();
    service.changeTempo(110);
    EXPECT_EQ(generator.commands,
              (Commands{"restart 48000 tempo=100 beats=4 level=1 beat=2", "stop", "setTempo 110"}));
}

TEST_F(MetronomeServiceTest, ChannelSetsThePan) {
    loadAndClear();
    service.setChannel(OutputChannel::ch1);
    service.setChannel(OutputChannel::ch2);
    service.setChannel(OutputChannel::both);
    // The first channel is panned fully left, the second fully right, and both together sit in the
    // middle.
    EXPECT_EQ(generator.commands, (Commands{"setRoute -1 0", "setRoute 1 0", "setRoute 0 0"}));
}

// Each setter keeps its value, and loading hands them over together in one initialize. The tempo
// there is 150 x 2 = 300 for the six beats: the limit of 240 applies to the bpm and not to the
// doubled generator tempo. The level is 0.5 x 0.5 = 0.25.
TEST_F(MetronomeServiceTest, SettingsWaitForTheGeneratorUntilItIsReady) {
    service.setBpm(150);
    service.setBeatsPerMeasure(6);
    service.setAccent(true);
    service.setSound(QStringLiteral("click"));
    service.setVolume(0.5, 0.5);
    service.setChannel(OutputChannel::ch1);
    EXPECT_TRUE(generator.commands.empty());
    service.loadSounds();
    EXPECT_EQ(generator.commands,
              (Commands{"initialize click click_accent tempo=300 level=0.25 ticks=on beats=6 "
                        "rate=44100",
                        "setRoute -1 0"}));
}

// Disposing of a running click sends destroy without a stop before it and takes the service back
// to its waiting state.
TEST_F(MetronomeServiceTest, DisposeReleasesTheGeneratorAndItsTicks) {
    loadAndClear();
    service.start();
    generator.commands.clear();
    service.dispose();
    EXPECT_EQ(generator.commands, (Commands{"destroy"}));
    EXPECT_FALSE(service.running());
    EXPECT_FALSE(service.nativeReady());

    service.start();  // waiting again: nothing sent, ticks no longer subscribed
    generator.sendTick(1);
    EXPECT_TRUE(beats.empty());
    EXPECT_EQ(generator.commands.size(), 1U);
}

// Each case makes one command fail and runs load, start and stop. A failed initialize leaves the
// service waiting, so the start and stop after it send nothing and a single error is logged. A
// failed play is logged by the start alone.
TEST_F(MetronomeServiceTest, InitializeStartAndStopLogTheirErrors) {
    // A failing set route ends the initialize guard after the generator counts as ready, so start
    // runs into it again.
    for (const auto& [failOn, lines] :
         {std::pair{"initialize", "[Metronome] Error initializing: device gone"},
          {"setRoute",
           "[Metronome] Error initializing: device gone|[Metronome] Error starting: device gone"},
          {"play", "[Metronome] Error starting: device gone"},
          {"stop", "[Metronome] Error stopping: device gone"}}) {
        RecordingClickGenerator failing;
        failing.failOn = failOn;
        MetronomeService s(&failing, nullptr);
        LogCapture log;
        s.loadSounds();
        s.start();
        s.stop();
        EXPECT_EQ(log.lines().filter(QStringLiteral("Error")).join('|').toStdString(), lines)
            << failOn;
        // The line about loading is written even when a guard has caught an error, so its presence
        // does not prove that the generator is ready.
        EXPECT_TRUE(log.contains(QStringLiteral("[Metronome] Loaded (bpm=120")));
    }
}

TEST_F(MetronomeServiceTest, SettersKeepTheirValuesAndStaySilentOnErrors) {
    loadAndClear();
    // Set after loading, so that the service is ready and really sends its commands into the
    // failures. Before that, it would hold them back and the test would prove nothing.
    generator.failOn = "*";
    LogCapture log;
    service.setBpm(100);
    service.applyBpm();
    service.setBeatsPerMeasure(6);
    service.setAccent(true);
    service.setSound(QStringLiteral("click"));
    service.setVolume(0.5, 1.0);
    service.setChannel(OutputChannel::ch2);
    service.dispose();
    EXPECT_TRUE(log.lines().filter(QStringLiteral("[Metronome]")).isEmpty());
    // The values read back here were all set while the generator was failing: 100 doubled for six
    // beats, a level of 0.5 and the second channel's pan. A later load would hand them over.
    // Disposing also leaves the ready state although its command failed.
    EXPECT_EQ(service.generatorTempo(), 200);
    EXPECT_EQ(service.clickLevel(), 0.5);
    EXPECT_EQ(service.soundPaths().accent, QStringLiteral("assets/audio/click_accent.wav"));
    EXPECT_EQ(service.startPan(), 1.0);
    EXPECT_FALSE(service.nativeReady());
}

// Without a generator, loading logs one error and the service stays unready, while the other calls
// still have to return normally.
TEST_F(MetronomeServiceTest, MissingGeneratorIsReportedAndHarmless) {
    LogCapture log;
    MetronomeService orphan(nullptr, nullptr);
    orphan.loadSounds();
    orphan.start();
    orphan.setBpm(100);
    orphan.applyBpm();
    orphan.stop();
    orphan.dispose();
    EXPECT_TRUE(log.contains(
        QStringLiteral("[Metronome] Error initializing: click generator unavailable")));
    EXPECT_FALSE(orphan.nativeReady());
}

// Every metre as the session sends it: its clicks, their tempo and its groups, with the groups
// accented only while the accent is on.
TEST_F(MetronomeServiceTest, EachMetreSendsItsBeatsTempoAndGroups) {
    loadAndClear();
    service.setBpm(90);
    // Bit n marks beat n, counted from zero, as the start of a group: 5 is 3+2, 7 is 2+2+3 and 12
    // is four threes. Metres in eighth notes double the tempo from 90 to 180; the 5 here does not,
    // so the doubling follows the flag and not the number of beats.
    const struct {
        int beats;
        bool eighthNotes;
        std::uint32_t groups;
        int tempo;
    } metres[] = {{3, false, 0U, 90},
                  {5, false, 1U << 3U, 90},
                  {7, true, (1U << 2U) | (1U << 4U), 180},
                  {12, true, (1U << 3U) | (1U << 6U) | (1U << 9U), 180}};
    for (const auto& metre : metres) {
        // Put back before the logs are cleared, because switching the accent also sends the
        // sounds, and that command must not mix with those of the metre.
        service.setAccent(false);
        generator.commands.clear();
        generator.patterns.clear();
        service.setMetre(metre.beats, metre.eighthNotes, metre.groups);
        EXPECT_EQ(generator.commands, (Commands{"setBeatsPerBar " + std::to_string(metre.beats),
                                                "setTempo " + std::to_string(metre.tempo)}));
        ASSERT_FALSE(generator.patterns.empty());
        EXPECT_EQ(generator.patterns.back().groupStarts, 0U) << "no accent, no group accents";
        service.setAccent(true);
        // Switching the accent on sends the pattern again with its groups. The service therefore
        // kept them while they were silent, and the metre need not be set anew.
        EXPECT_EQ(generator.patterns.back().groupStarts, metre.groups);
        EXPECT_EQ(service.generatorTempo(), metre.tempo);
    }
    // The Parts' six beats are 6/8 with its two groups.
    service.setBeatsPerMeasure(6);
    EXPECT_EQ(service.generatorTempo(), 180);
    // The accent is still on from the last round of the loop, so the group bit of 6/8 shows in the
    // pattern.
    EXPECT_EQ(generator.patterns.back().groupStarts, 1U << 3U);
}

// A division of the beat changes the pattern of a running click, which keeps its place in the bar
// as neither stop nor play is sent. Values out of range are brought back to the limits: nine
// clicks become the largest number allowed, and 3.0 becomes 1.0.
TEST_F(MetronomeServiceTest, ADivisionOfTheBeatGoesOutWithoutRestartingTheClick) {
    loadAndClear();
    service.start();
    generator.commands.clear();
    service.setSubdivision(3, 0.37);
    EXPECT_TRUE(generator.commands.empty()) << "no stop, no play";
    EXPECT_EQ(generator.patterns.back(), (ClickPattern{0U, 3, 0.37}));
    service.setSubdivision(9, 3.0);
    EXPECT_EQ(generator.patterns.back(), (ClickPattern{0U, ClickPattern::kMaxClicksPerBeat, 1.0}));
    // A start and a bar-line change carry the pattern too.
    service.stop();
    generator.patterns.clear();
    service.start();
    // Exactly one pattern goes out with the start. It is recorded in its own list, which is why
    // the command logs of the other tests do not show it.
    EXPECT_EQ(generator.patterns.size(), 1U);
    EXPECT_TRUE(service.running());
}

// These are the four files that the sound paths name for beep and click, with the accent on or
// off. A missing one would leave its sound without an asset to send.
TEST_F(MetronomeServiceTest, AllFourSoundsAreShipped) {
    for (const char* name : {"beep", "deep", "click", "click_accent"})
        EXPECT_FALSE(shippedAsset(name).isEmpty()) << name;
}

}  // namespace
}  // namespace velmora::test
