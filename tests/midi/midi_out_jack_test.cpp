// MIDI out of the whole program through a private JACK server: the engine plays on a card that
// keeps real time, the click is one of its sources, and a receiving client of the test's own
// keeps every message with the moment it arrived.
#include <gtest/gtest.h>

#include <optional>

#include <QTest>
#include <chrono>
#include <cstdio>

#include "jack_midi_receiver.h"
#include "jack_server_test.h"
#include "services/metronome_service.h"
#include "services/midi/midi_output.h"
#include "services/setlist_storage.h"
#include "session/setlist_session.h"
#include "support/session/temp_home.h"
#include "support/stage/paced_stage.h"
#include "timing_stats.h"

namespace velmora::test {
namespace {

constexpr int kWaitMs = 10000;
using Steady = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

const Bytes kClock{0xF8};
const Bytes kStart{0xFA};
const Bytes kStop{0xFC};

std::uint64_t nowMicroseconds() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Steady::now().time_since_epoch())
            .count());
}

double millisecondsBetween(std::uint64_t later, std::uint64_t earlier) {
    return (static_cast<double>(later) - static_cast<double>(earlier)) / 1000.0;
}

// How long the clock measurements run; VELMORA_CLOCK_SECONDS=60 for the full measurement.
int clockSeconds() {
    const int chosen = qEnvironmentVariableIntValue("VELMORA_CLOCK_SECONDS");
    return chosen > 0 ? chosen : 8;
}

AppConfig clickSong(int bpm, Metre metre) {
    AppConfig config;
    config.bpm = bpm;
    config.metre = metre;
    config.time68 = metre == Metre::sixEight;
    config.metronomeOn = true;
    return config;
}

class MidiOutJackTest : public JackServerTest {
  protected:
    void SetUp() override {
        JackServerTest::SetUp();
        if (IsSkipped()) return;
        receiver = std::make_unique<JackMidiReceiver>("gear");
        ASSERT_TRUE(receiver->ok());
        store.setText(QString::fromLatin1(StageMidiOut::kPortKey), QStringLiteral("JACK: gear:in"));
    }

    // The program with the remembered port taken and the stream playing, on a card whose
    // output has `delaySeconds`.
    void startStage(bool clockOut, double delaySeconds = PacedBackend::kDelaySeconds) {
        store.setBoolean(QString::fromLatin1(StageMidiOut::kClockKey), clockOut);
        stage = std::make_unique<PacedStage>(store, 0.0, delaySeconds);
        ASSERT_TRUE(QTest::qWaitFor([&] { return stage->card->isStreamOpen(); }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return stage->midiOut->output().connected(); }, kWaitMs))
            << "the remembered port is taken";
        ASSERT_TRUE(QTest::qWaitFor([&] { return receiver->connected(); }, kWaitMs));
    }

    std::vector<JackMidiReceiver::Received> receivedAfter(int ms) {
        QTest::qWait(ms);
        return receiver->take();
    }

    TempHome home;
    PreferencesStore store;
    std::unique_ptr<JackMidiReceiver> receiver;
    std::unique_ptr<PacedStage> stage;
};

// Fifty recalls of songs with program changes, banks and a control change, by the keys, a
// pedal and, with "Troca no tempo 1" and the click running, armed for the bar line: each
// recall's bytes arrive once, whole and in order; an armed song's on its bar line as heard.
TEST_F(MidiOutJackTest, EachRecallSendsItsSongsMessagesOnceInOrderAndOnItsBarLine) {
    MidiOutMessage organ;
    organ.number = 19;
    organ.bankMsb = 0;
    organ.bankLsb = 3;
    const MidiOutMessage lights{MidiOutMessage::Kind::control, 10, 20, 127, {}, {}};
    MidiOutMessage piano;
    piano.number = 0;
    piano.channel = 2;
    // Short bars, so that the armed recalls do not wait long.
    ASSERT_TRUE(SetlistStorage(store).save(
        {SetlistSong{"a", "Um", clickSong(240, Metre::twoFour), {organ, lights}},
         SetlistSong{"b", "Dois", clickSong(200, Metre::threeFour), {piano}},
         SetlistSong{"c", "Tres", clickSong(240, Metre::twoFour), {}}}));
    startStage(false);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return stage->state.setlist().songs().size() == 3; }, kWaitMs));
    std::optional<std::uint64_t> barLine;
    QObject::connect(&stage->state, &StageSession::songRecalled,
                     [&](const SongRef&, std::optional<std::uint64_t> frame) { barLine = frame; });

    struct Expected {
        Bytes bytes;
        std::uint64_t fromMicroseconds;  // the press, or the bar line heard
        bool armed;
    };
    std::vector<Expected> expected;
    const auto expect = [&](std::uint64_t from, bool armed) {
        const SongRef song = stage->state.setlist().songAt(stage->state.setlist().activeIndex());
        for (const MidiOutMessage& message : song->midiOut) {
            const Bytes bytes = message.bytes();
            for (std::size_t at = 0; at < bytes.size();) {
                const std::size_t length = (bytes[at] & 0xF0) == 0xC0 ? 2 : 3;
                expected.push_back({Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(at + length)),
                                    from, armed});
                at += length;
            }
        }
    };
    const auto press = [&](int recall) {
        switch (recall % 3) {
            case 0:
                stage->state.perform(stage_command::SelectSong{recall % 2});  // a pedal's program
                break;
            case 1:
                stage->state.perform(stage_command::NextSong{});  // Right, a page turner
                break;
            default:
                stage->state.perform(stage_command::PreviousSong{});
                break;
        }
    };

    constexpr int kAtOnce = 34;
    for (int recall = 0; recall < kAtOnce; ++recall) {
        const int before = stage->state.setlist().activeIndex();
        const std::uint64_t pressed = nowMicroseconds();
        press(recall);
        if (stage->state.setlist().activeIndex() != before || recall % 3 == 0)
            expect(pressed, false);
        QTest::qWait(20);
    }
    // The click runs, and every recall waits for its bar line.
    stage->state.setTransitions({.changeOnDownbeat = true});
    stage->state.perform(stage_command::StartClick{});
    ASSERT_TRUE(stage->state.metronomeRunning());
    QTest::qWait(300);
    int armedRecalls = 0;
    for (int recall = kAtOnce; recall < 50; ++recall) {
        const int before = stage->state.setlist().activeIndex();
        barLine.reset();
        press(recall);
        if (!stage->state.armedIndex()) continue;  // the pedal chose the song already playing
        ++armedRecalls;
        ASSERT_TRUE(QTest::qWaitFor([&] { return barLine.has_value(); }, kWaitMs));
        ASSERT_NE(stage->state.setlist().activeIndex(), before);
        expect(stage->heardMicroseconds(*barLine), true);
        // A press before the bar line is heard changes what comes in on it: the next press
        // waits for a bar line of its own.
        ASSERT_TRUE(QTest::qWaitFor([&] { return stage->engine.heardFramePosition() > *barLine; },
                                    kWaitMs));
    }
    EXPECT_GE(armedRecalls, 10);
    stage->state.perform(stage_command::StopClick{});

    std::vector<JackMidiReceiver::Received> received;
    const bool allArrived = QTest::qWaitFor(
        [&] {
            for (auto& message : receiver->take()) received.push_back(std::move(message));
            return received.size() >= expected.size();
        },
        kWaitMs);
    EXPECT_TRUE(allArrived);
    for (auto& message : receivedAfter(300)) received.push_back(std::move(message));
    ASSERT_EQ(received.size(), expected.size()) << "none lost, none doubled";
    std::vector<double> atOnce;
    std::vector<double> onBarLine;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(received[i].bytes, expected[i].bytes) << "message " << i;
        const double ms =
            millisecondsBetween(received[i].microseconds, expected[i].fromMicroseconds);
        (expected[i].armed ? onBarLine : atOnce).push_back(ms);
    }
    const TimingStats now = TimingStats::of(atOnce);
    const TimingStats armed = TimingStats::of(onBarLine);
    std::printf(
        "press to arrival over %zu messages: median %.2f ms, worst %.2f ms\n"
        "bar line heard to arrival over %zu messages of %d armed recalls: median %+.2f ms, "
        "worst %.2f ms off\n",
        atOnce.size(), now.median, now.worst, onBarLine.size(), armedRecalls, armed.median,
        armed.worst);
    EXPECT_LT(armed.worst, 5.0) << "an armed song's messages go out on its bar line, as heard";
}

// The clocks of one run of the click: what arrived from the Start that opens it to its Stop.
struct ReceivedRun {
    std::uint64_t start = 0;
    std::vector<std::uint64_t> clocks;
    bool stopped = false;
};

std::vector<ReceivedRun> runsOf(const std::vector<JackMidiReceiver::Received>& received) {
    std::vector<ReceivedRun> runs;
    for (const auto& message : received) {
        if (message.bytes == kStart) {
            runs.push_back({message.microseconds, {}, false});
        } else if (!runs.empty() && !runs.back().stopped) {
            if (message.bytes == kClock) runs.back().clocks.push_back(message.microseconds);
            if (message.bytes == kStop) runs.back().stopped = true;
        }
    }
    return runs;
}

// The clock a drum machine follows, at the program's own click: Song Position 0 and Start on
// the first click heard, 24 clocks a beat spaced to the sample, each beat's clock with its
// click as heard, Stop when the click stops.
TEST_F(MidiOutJackTest, TheClockFollowsTheClickAsHeard) {
    startStage(true);
    for (const int bpm : {120, 97}) {
        stage->state.perform(stage_command::SetTempo{bpm});
        stage->card->takeOnsets();
        stage->state.perform(stage_command::StartClick{});
        QTest::qWait(clockSeconds() * 1000);
        stage->state.perform(stage_command::StopClick{});
        const std::vector<JackMidiReceiver::Received> got = receivedAfter(300);
        const std::vector<PacedBackend::Onset> clicks = stage->card->takeOnsets();
        ASSERT_GE(got.size(), 3U);
        EXPECT_EQ(got[0].bytes, (Bytes{0xF2, 0, 0}));
        EXPECT_EQ(got[1].bytes, kStart);
        EXPECT_EQ(got.back().bytes, kStop);
        const std::vector<ReceivedRun> runs = runsOf(got);
        ASSERT_EQ(runs.size(), 1U);
        const std::vector<std::uint64_t>& clocks = runs[0].clocks;

        const double expectedMs = 60000.0 / (bpm * 24.0);
        std::vector<double> intervals;
        for (std::size_t i = 1; i < clocks.size(); ++i)
            intervals.push_back(millisecondsBetween(clocks[i], clocks[i - 1]));
        std::vector<double> offsets;  // each beat's clock against its click heard
        for (std::size_t beat = 0; beat * 24 < clocks.size() && beat < clicks.size(); ++beat)
            offsets.push_back(millisecondsBetween(
                clocks[beat * 24], static_cast<std::uint64_t>(clicks[beat].heardNs / 1000)));
        const TimingStats interval = TimingStats::of(intervals, expectedMs);
        const TimingStats offset = TimingStats::of(offsets);
        std::printf(
            "%d BPM: %zu clocks and %zu clicks in %d s, interval mean %.4f ms (expected %.4f), "
            "deviation %.3f ms, p99 off %.3f ms, worst off %.3f ms; beat clock against the click "
            "heard: mean %+.3f ms, worst %.3f ms; %llu late blocks\n",
            bpm, clocks.size(), clicks.size(), clockSeconds(), interval.mean, expectedMs,
            interval.deviation, interval.p99, interval.worst, offset.mean, offset.worst,
            static_cast<unsigned long long>(stage->card->underrunCount()));
        EXPECT_NEAR(static_cast<double>(clocks.size()),
                    static_cast<double>(clicks.size() - 1) * 24.0 + 1, 24.0)
            << "24 clocks a click";
        EXPECT_NEAR(interval.mean, expectedMs, 0.05);
        EXPECT_LT(interval.p99, 1.0) << "jitter";
        EXPECT_LT(std::abs(offset.mean), 2.0) << "steady offset from the heard clicks";
    }
}

// A song whose map changes tempo gradually and then metre: the gear's clocks follow the click
// beat by beat, each beat's 24 (12 for an eighth) spread evenly over that beat as heard, and the
// map's end stops the gear.
TEST_F(MidiOutJackTest, TheClockFollowsAMapThroughARampAndAMetreChange) {
    startStage(true);
    const auto section = [](std::uint32_t bars, Metre metre, std::int64_t bpm,
                            std::optional<std::int64_t> bpmEnd) {
        SongSection made;
        made.bars = bars;
        made.metre = metre;
        made.bpm = bpm;
        made.bpmEnd = bpmEnd;
        return made;
    };
    AppConfig song = clickSong(120, Metre::fourFour);
    song.metronomeOn = false;
    song = song.copyWith(
        {.sections = std::vector<SongSection>{section(1, Metre::fourFour, 120, std::nullopt),
                                              section(2, Metre::fourFour, 120, 180),
                                              section(1, Metre::sevenEight, 100, std::nullopt)}});
    stage->state.setlist().addSong("Mapa", song, {});
    stage->state.perform(stage_command::SelectSong{0});
    ASSERT_FALSE(stage->state.config().sections.empty());
    stage->card->takeOnsets();
    stage->state.perform(stage_command::StartClick{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stage->state.metronomeRunning(); }, 15000))
        << "the map ends the click";
    const std::vector<JackMidiReceiver::Received> got = receivedAfter(500);
    const std::vector<PacedBackend::Onset> clicks = stage->card->takeOnsets();
    const std::vector<ReceivedRun> runs = runsOf(got);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_TRUE(runs[0].stopped) << "the map's end is the gear's Stop";
    const std::vector<std::uint64_t>& clocks = runs[0].clocks;
    // 4 + 8 quarter beats, then 7 eighths.
    std::vector<int> perBeat(12, 24);
    perBeat.insert(perBeat.end(), 7, 12);
    ASSERT_EQ(clicks.size(), perBeat.size());
    std::size_t first = 0;
    double worstStart = 0.0;
    double worstSpread = 0.0;
    for (std::size_t beat = 0; beat + 1 < perBeat.size(); ++beat) {
        ASSERT_LT(first + static_cast<std::size_t>(perBeat[beat]), clocks.size());
        const double clickMs = static_cast<double>(clicks[beat].heardNs) / 1e6;
        const double nextMs = static_cast<double>(clicks[beat + 1].heardNs) / 1e6;
        worstStart =
            std::max(worstStart, std::abs(static_cast<double>(clocks[first]) / 1000.0 - clickMs));
        const double spacing = (nextMs - clickMs) / perBeat[beat];
        for (int k = 1; k < perBeat[beat]; ++k)
            worstSpread = std::max(
                worstSpread,
                std::abs(millisecondsBetween(clocks[first + static_cast<std::size_t>(k)],
                                             clocks[first + static_cast<std::size_t>(k) - 1]) -
                         spacing));
        first += static_cast<std::size_t>(perBeat[beat]);
    }
    std::printf(
        "map ramp 120-180 then 7/8: %zu clocks over %zu beats; each beat's first clock "
        "at most %.3f ms from its click heard, clocks within a beat at most %.3f ms off "
        "an even spread\n",
        clocks.size(), clicks.size(), worstStart, worstSpread);
    EXPECT_LT(worstStart, 2.0);
    EXPECT_LT(worstSpread, 1.0);
}

// A typed tempo and a tapped one while the clock runs: the click starts again at the new tempo
// and the receiver's first beat after it already measures that tempo.
TEST_F(MidiOutJackTest, ATypedOrTappedTempoSettlesWithinOneBeat) {
    startStage(true);
    stage->state.perform(stage_command::SetTempo{120});
    stage->state.perform(stage_command::StartClick{});
    QTest::qWait(1500);
    receiver->take();

    struct Change {
        const char* how;
        std::uint64_t at;
        int bpm;
    };
    std::vector<Change> changes;
    changes.push_back({"typed", nowMicroseconds(), 97});
    stage->state.perform(stage_command::SetTempo{97});
    QTest::qWait(2500);
    for (int tap = 0; tap < 4; ++tap) {
        if (tap > 0) QTest::qWait(600);  // about 100 BPM
        stage->state.perform(stage_command::Tap{});
    }
    changes.push_back({"tapped", nowMicroseconds(), static_cast<int>(stage->state.config().bpm)});
    QTest::qWait(2500);
    stage->state.perform(stage_command::StopClick{});
    const std::vector<ReceivedRun> runs = runsOf(receivedAfter(300));

    for (const Change& change : changes) {
        const auto run = std::find_if(runs.begin(), runs.end(),
                                      [&](const ReceivedRun& r) { return r.start > change.at; });
        ASSERT_NE(run, runs.end()) << change.how;
        ASSERT_GT(run->clocks.size(), 48U) << change.how;
        // As a receiver reads tempo: one beat of clocks at a time.
        const auto beatBpm = [&](std::size_t beat) {
            return 60000.0 /
                   millisecondsBetween(run->clocks[(beat + 1) * 24], run->clocks[beat * 24]);
        };
        std::printf(
            "%s %d BPM: Start %.1f ms after the change; the receiver's first beat measures "
            "%.2f BPM, the second %.2f BPM\n",
            change.how, change.bpm, millisecondsBetween(run->start, change.at), beatBpm(0),
            beatBpm(1));
        EXPECT_NEAR(beatBpm(0), change.bpm, 0.1) << change.how;
        EXPECT_LT(millisecondsBetween(run->start, change.at), 60000.0 / change.bpm) << change.how;
    }
}

// On an output heard sooner than the MIDI port takes its messages ahead (a JACK card of a few
// milliseconds), a restart's first click is heard before the last clocks of the run it ends go
// out: its Start still follows that run's Stop, so the gear is not left stopped.
TEST_F(MidiOutJackTest, ARestartStartsAfterTheStopOfTheRunItEnds) {
    startStage(true, 0.004);
    stage->state.perform(stage_command::SetTempo{120});
    stage->state.perform(stage_command::StartClick{});
    QTest::qWait(1000);
    for (const int bpm : {97, 131, 88}) {
        stage->state.perform(stage_command::SetTempo{bpm});
        QTest::qWait(700);
    }
    stage->state.perform(stage_command::StopClick{});
    std::vector<Bytes> transport;
    for (const auto& message : receivedAfter(300))
        if (message.bytes != kClock) transport.push_back(message.bytes);
    const Bytes kPosition{0xF2, 0, 0};
    std::vector<Bytes> expected;
    for (int run = 0; run < 4; ++run) expected.insert(expected.end(), {kPosition, kStart, kStop});
    EXPECT_EQ(transport, expected) << "Song Position, Start and Stop of each of the four runs";
}

}  // namespace
}  // namespace velmora::test
