// The stage in a Link session with a peer of the test's own (another process on the same
// library), in a network namespace of the test's: tempo both ways, and the clicks as heard on
// the session's beats and bar lines.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <tuple>

#include "screens/settings_flow.h"
#include "services/setlist_storage.h"
#include "session/setlist_session.h"
#include "stage/stage_link.h"
#include "support/session/spawned_process.h"
#include "support/session/temp_home.h"
#include "support/stage/paced_stage.h"
#include "widgets/kit/status_chip.h"

namespace velmora::test {
namespace {

constexpr int kWaitMs = 10000;

// How long the phase is measured; VELMORA_LINK_SECONDS=60 for the full measurement.
int phaseSeconds() {
    const int chosen = qEnvironmentVariableIntValue("VELMORA_LINK_SECONDS");
    return chosen > 0 ? chosen : 10;
}

std::int64_t steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// UDP sockets of anyone in this network namespace (the test's own: only this test and its
// peer live here).
int udpSockets() {
    int count = 0;
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly)) continue;
        count += static_cast<int>(file.readAll().trimmed().split('\n').size()) - 1;
    }
    return count;
}

// The other device: answers one line per line asked.
class Peer {
  public:
    Peer() : m_process(VELMORA_LINK_PEER, {}, true) {
        m_ready = m_process.started() && m_process.readLine(kWaitMs) == "ready";
    }
    ~Peer() {
        m_process.writeLine("quit");
        m_process.stop(3000);
    }
    bool ready() const { return m_ready; }
    QByteArray ask(const QByteArray& line) {
        m_process.writeLine(line);
        return m_process.readLine(kWaitMs);
    }
    // The session's tempo, and its beat at a moment of Link's clock.
    struct Timeline {
        double tempo = 0;
        double beat = 0;
        std::int64_t micros = 0;
        double beatAt(std::int64_t at) const {
            return beat + static_cast<double>(at - micros) * tempo / 60e6;
        }
    };
    Timeline timeline() {
        const QList<QByteArray> words = ask("state").split(' ');
        if (words.size() != 4) return {};
        return {words[1].toDouble(), words[2].toDouble(), words[3].toLongLong()};
    }

  private:
    SpawnedProcess m_process;
    bool m_ready = false;
};

AppConfig song(int bpm) {
    AppConfig config;
    config.bpm = bpm;
    config.metronomeOn = true;
    return config;
}

class LinkSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!LinkSession::available()) GTEST_SKIP() << "built without Link";
        ASSERT_TRUE(SetlistStorage(store).save(
            {SetlistSong{"a", "Um", song(120), {}}, SetlistSong{"b", "Dois", song(130), {}}}));
        stage = std::make_unique<PacedStage>(store);
        ASSERT_TRUE(QTest::qWaitFor([&] { return stage->card->isStreamOpen(); }, kWaitMs));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return stage->state.setlist().songs().size() == 2; }, kWaitMs));
        link = stage->link;
    }
    void TearDown() override {
        link = nullptr;
        stage.reset();
    }

    // The stage again, on a card whose clock runs `skewPpm` against the steady clock.
    void restartStage(double skewPpm) {
        link = nullptr;
        stage.reset();
        stage = std::make_unique<PacedStage>(store, skewPpm);
        ASSERT_TRUE(QTest::qWaitFor([&] { return stage->card->isStreamOpen(); }, kWaitMs));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return stage->state.setlist().songs().size() == 2; }, kWaitMs));
        link = stage->link;
    }

    // The clicks rendered from now on, with their ticks.
    void recordPlaced() {
        QObject::connect(&stage->generator, &ClickGeneratorCommands::clickRendered,
                         [this](int tick, quint64 frame) {
                             renderedClicks.push_back({tick, static_cast<std::uint64_t>(frame)});
                         });
    }

    // Steady nanoseconds to Link's microseconds over a run, the two clocks read side by side at
    // its start and its end.
    struct LinkClock {
        std::int64_t startSteadyUs = 0;
        std::int64_t startOffset = 0;
        std::int64_t endSteadyUs = 0;
        std::int64_t endOffset = 0;
        std::int64_t micros(std::int64_t steadyNs) const {
            const double span = static_cast<double>(endSteadyUs - startSteadyUs);
            const double along = span > 0 ? (static_cast<double>(steadyNs) / 1000.0 -
                                             static_cast<double>(startSteadyUs)) /
                                                span
                                          : 0;
            return static_cast<std::int64_t>(static_cast<double>(steadyNs) / 1000.0 +
                                             static_cast<double>(startOffset) +
                                             along * static_cast<double>(endOffset - startOffset));
        }
    };
    std::pair<std::int64_t, std::int64_t> linkLessSteady() const {
        const std::int64_t steady = steadyMicros();
        return {steady, link->link().now() - steady};
    }

    std::vector<ClickTrack::RenderedClick> renderedClicks;

    // Waits for `condition`, the time it took in ms (negative: never).
    template <typename Condition>
    double msUntil(Condition condition) {
        const auto start = std::chrono::steady_clock::now();
        if (!QTest::qWaitFor(condition, kWaitMs)) return -1;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    }

    TempHome home;
    PreferencesStore store;
    std::unique_ptr<PacedStage> stage;
    StageLink* link = nullptr;
};

TEST_F(LinkSessionTest, OffOpensNoSocketAndOnFindsThePeer) {
    // The header's LINK chip, as the main screen has it.
    QWidget screen;
    StatusChip settingsChip(QStringLiteral("AJUSTES"), &screen);
    StatusChip linkChip(QStringLiteral("LINK"), &screen);
    SettingsFlow settings(&screen, settingsChip, linkChip, stage->state, link, store);
    screen.show();
    EXPECT_FALSE(linkChip.isVisible());
    EXPECT_FALSE(link->enabled());
    EXPECT_EQ(udpSockets(), 0) << "off: no socket at all";
    link->setEnabled(true);
    // Link's own threads open its sockets a moment after it is switched on.
    EXPECT_GE(msUntil([] { return udpSockets() > 0; }), 0) << "on: Link listens";
    Peer peer;
    ASSERT_TRUE(peer.ready());
    EXPECT_GE(msUntil([&] { return link->peers() == 1; }), 0) << "the peer is found";
    EXPECT_TRUE(linkChip.isVisible());
    EXPECT_EQ(linkChip.label(), QStringLiteral("LINK · 1"));
    link->setEnabled(false);
    EXPECT_EQ(store.boolean(QString::fromLatin1(StageLink::kEnabledKey)), false);
    EXPECT_FALSE(linkChip.isVisible());
}

// Tempo both ways: a peer's, and each of ours (typed, tapped, recalled with a song).
TEST_F(LinkSessionTest, OneTempoForTheWholeSession) {
    Peer peer;
    ASSERT_TRUE(peer.ready());
    link->setEnabled(true);
    ASSERT_GE(msUntil([&] { return link->peers() == 1; }), 0);
    stage->state.perform(stage_command::StartClick{});
    ASSERT_TRUE(stage->state.metronomeRunning());
    QTest::qWait(1500);

    // The peer sets 97: the shown tempo follows, and the clicks take its spacing.
    stage->card->takeOnsets();
    const std::int64_t asked = steadyMicros();
    ASSERT_EQ(peer.ask("tempo 97"), "ok");
    const double shownMs = msUntil([&] { return stage->state.config().bpm == 97; });
    QTest::qWait(2500);
    const std::vector<PacedBackend::Onset> clicks = stage->card->takeOnsets();

    double followedMs = -1;
    const double beatMs = 60000.0 / 97;
    for (std::size_t i = 1; i < clicks.size(); ++i) {
        const double interval =
            static_cast<double>(clicks[i].heardNs - clicks[i - 1].heardNs) / 1e6;
        if (std::abs(interval - beatMs) < 1.0) {
            followedMs = static_cast<double>(clicks[i - 1].heardNs / 1000 - asked) / 1000.0;
            break;
        }
    }
    std::printf(
        "peer to 97 BPM: shown after %.1f ms; the first 97-BPM beat heard %.1f ms after "
        "the peer's change (a beat is %.1f ms)\n",
        shownMs, followedMs, beatMs);
    ASSERT_GE(shownMs, 0);
    ASSERT_GE(followedMs, 0);
    EXPECT_LT(followedMs, beatMs + 100.0) << "followed within one beat (and the output's delay)";

    // Ours reach the peer.
    const auto peerTempo = [&] { return std::lround(peer.timeline().tempo); };
    struct Change {
        const char* how;
        std::function<void()> act;
    };
    const std::vector<Change> changes = {
        {"typed 110", [&] { stage->state.perform(stage_command::SetTempo{110}); }},
        {"tapped",
         [&] {
             for (int tap = 0; tap < 4; ++tap) {
                 if (tap > 0) QTest::qWait(600);
                 stage->state.perform(stage_command::Tap{});
             }
         }},
        {"recalled 130", [&] { stage->state.recallSongAt(1); }},
    };
    for (const Change& change : changes) {
        change.act();
        const long wanted = static_cast<long>(stage->state.config().bpm);
        const double ms = msUntil([&] { return peerTempo() == wanted; });
        std::printf("%s: the peer had %ld BPM after %.1f ms\n", change.how, wanted, ms);
        EXPECT_GE(ms, 0) << change.how;
    }
}

// The clicks as heard against the peer's timeline: each on a beat, each bar line on the
// session's bar line.
TEST_F(LinkSessionTest, TheClicksAsHeardSitOnTheSessionsBeats) {
    Peer peer;
    ASSERT_TRUE(peer.ready());
    link->setEnabled(true);
    ASSERT_GE(msUntil([&] { return link->peers() == 1; }), 0);
    ASSERT_EQ(peer.ask("tempo 97"), "ok");
    ASSERT_GE(msUntil([&] { return stage->state.config().bpm == 97; }), 0);
    stage->state.perform(stage_command::StartClick{});
    // START waits for the session's next bar line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->state.currentBeat().has_value(); }, kWaitMs));
    QTest::qWait(500);
    stage->card->takeOnsets();
    // Which beat of the bar each click is, as the click track placed it.
    std::vector<ClickTrack::RenderedClick> placed;
    QObject::connect(&stage->generator, &ClickGeneratorCommands::clickRendered,
                     [&](int tick, quint64 frame) {
                         placed.push_back({tick, static_cast<std::uint64_t>(frame)});
                     });
    // Link's clock and the steady clock, side by side at both ends.
    const auto offset = [&] { return link->link().now() - steadyMicros(); };
    const std::int64_t offsetBefore = offset();
    QTest::qWait(phaseSeconds() * 1000);
    const std::int64_t offsetAfter = offset();
    const std::vector<PacedBackend::Onset> clicks = stage->card->takeOnsets();
    const Peer::Timeline timeline = peer.timeline();
    ASSERT_NEAR(timeline.tempo, 97.0, 1e-6);
    ASSERT_GT(clicks.size(), 10U);

    // Steady nanoseconds to Link's microseconds, the two clocks' drift spread over the run.
    const auto first = static_cast<double>(clicks.front().heardNs);
    const auto span = static_cast<double>(clicks.back().heardNs) - first;
    const auto toLink = [&](std::int64_t steadyNs) {
        const double along = span > 0 ? (static_cast<double>(steadyNs) - first) / span : 0;
        return static_cast<std::int64_t>(static_cast<double>(steadyNs) / 1000.0 +
                                         static_cast<double>(offsetBefore) +
                                         along * static_cast<double>(offsetAfter - offsetBefore));
    };
    const double beatMs = 60000.0 / timeline.tempo;
    double mean = 0;
    double worst = 0;
    for (const PacedBackend::Onset& click : clicks) {
        const double beat = timeline.beatAt(toLink(click.heardNs));
        const double error = std::abs(beat - std::round(beat)) * beatMs;
        mean += error;
        worst = std::max(worst, error);
    }
    mean /= static_cast<double>(clicks.size());
    // Each click is the beat of the bar the session's timeline says it is: the downbeats are
    // the session's downbeats.
    int barLines = 0;
    int beatsOff = 0;
    for (const ClickTrack::RenderedClick& click : placed) {
        const double beat = timeline.beatAt(toLink(stage->card->heardNanoseconds(click.frame)));
        const auto inBar = static_cast<int>(std::llround(beat)) % 4;
        beatsOff += (inBar + 4) % 4 != click.tick % 4 ? 1 : 0;
        barLines += click.tick % 4 == 0 ? 1 : 0;
    }
    std::printf(
        "%zu clicks heard in %d s at 97 BPM: against the peer's beats mean %.3f ms, "
        "worst %.3f ms; %d of %zu clicks on another beat of the bar than the session's "
        "(%d bar lines); %d bar lines put back; %llu late blocks\n",
        clicks.size(), phaseSeconds(), mean, worst, beatsOff, placed.size(), barLines,
        link->realignments(), static_cast<unsigned long long>(stage->card->underrunCount()));
    EXPECT_LT(mean, 1.0);
    EXPECT_LT(worst, 3.0);
    EXPECT_GT(barLines, 0);
    EXPECT_EQ(beatsOff, 0) << "the downbeats are the session's downbeats";
}

// A song's map with a gradual change and a metre change, played with a peer: the session's
// tempo follows the map beat by beat (the peer has the last section's tempo after the ramp), and
// every click stays on the session's beats across the change of metre.
TEST_F(LinkSessionTest, AMapsTempoReachesThePeerBeatByBeat) {
    Peer peer;
    ASSERT_TRUE(peer.ready());
    link->setEnabled(true);
    ASSERT_GE(msUntil([&] { return link->peers() == 1; }), 0);
    const auto section = [](std::uint32_t bars, Metre metre, std::int64_t bpm,
                            std::optional<std::int64_t> bpmEnd) {
        SongSection made;
        made.bars = bars;
        made.metre = metre;
        made.bpm = bpm;
        made.bpmEnd = bpmEnd;
        return made;
    };
    AppConfig mapped = song(100);
    mapped.metronomeOn = false;
    mapped = mapped.copyWith(
        {.sections = std::vector<SongSection>{section(1, Metre::fourFour, 100, std::nullopt),
                                              section(2, Metre::fourFour, 100, 160),
                                              section(2, Metre::fourFour, 160, std::nullopt),
                                              section(1, Metre::threeFour, 160, std::nullopt)}});
    stage->state.setlist().addSong("Mapa", mapped, {});
    stage->state.recallSongAt(2);
    ASSERT_FALSE(stage->state.config().sections.empty());
    stage->card->takeOnsets();
    const auto offset = [&] { return link->link().now() - steadyMicros(); };
    const std::int64_t offsetBefore = offset();
    stage->state.perform(stage_command::StartClick{});
    std::vector<double> tempos;
    while (stage->state.metronomeRunning()) {
        tempos.push_back(peer.timeline().tempo);
        QTest::qWait(100);
        ASSERT_LT(tempos.size(), 200U) << "the map ends";
    }
    const std::int64_t offsetAfter = offset();
    const std::vector<PacedBackend::Onset> clicks = stage->card->takeOnsets();
    const Peer::Timeline timeline = peer.timeline();
    ASSERT_EQ(clicks.size(), 4U + 8U + 8U + 3U);
    const auto first = static_cast<double>(clicks.front().heardNs);
    const auto spanNs = static_cast<double>(clicks.back().heardNs) - first;
    const auto toLink = [&](std::int64_t steadyNs) {
        const double along = spanNs > 0 ? (static_cast<double>(steadyNs) - first) / spanNs : 0;
        return static_cast<std::int64_t>(static_cast<double>(steadyNs) / 1000.0 +
                                         static_cast<double>(offsetBefore) +
                                         along * static_cast<double>(offsetAfter - offsetBefore));
    };
    // The last 11 clicks are at 160: on the peer's beats, as its timeline now runs.
    double worst = 0;
    for (std::size_t k = 12; k < clicks.size(); ++k) {
        const double beat = timeline.beatAt(toLink(clicks[k].heardNs));
        worst = std::max(worst, std::abs(beat - std::round(beat)) * 60000.0 / timeline.tempo);
    }
    const double barBeat = timeline.beatAt(toLink(clicks[20].heardNs));
    const double endBeat = timeline.beatAt(toLink(clicks.back().heardNs)) + 1.0;
    // From the recalled song's 100 on (the readings before it are the song before).
    bool rising = true;
    double highest = 0;
    bool fromStart = false;
    for (const double tempo : tempos) {
        fromStart = fromStart || std::abs(tempo - 100.0) < 0.05;
        if (!fromStart) continue;
        rising = rising && tempo >= highest - 0.01;
        highest = std::max(highest, tempo);
    }
    std::printf(
        "map 100, 100-160, 160, 3/4 at 160 with a peer: the peer's tempo rose through %zu "
        "readings to %.3f BPM; clicks at 160 at most %.3f ms off its beats; the 3/4 bar "
        "began on its beat %.2f (%.2f into its 4-beat bar) and the map ended on beat "
        "%.2f (%.2f into its bar)\n",
        tempos.size(), timeline.tempo, worst, barBeat, std::fmod(barBeat, 4.0), endBeat,
        std::fmod(endBeat, 4.0));
    EXPECT_NEAR(timeline.tempo, 160.0, 0.05);
    EXPECT_TRUE(fromStart) << "the peer had the map's first tempo";
    EXPECT_TRUE(rising) << "the session's tempo moved one way through the ramp";
    EXPECT_LT(worst, 3.0);
}

// A song armed for the bar line comes in on the session's bar line, and its tempo reaches the
// peer there: the peer's timeline still has a bar line where the song's first click is heard.
TEST_F(LinkSessionTest, AnArmedSongComesInOnTheSharedBarLine) {
    Peer peer;
    ASSERT_TRUE(peer.ready());
    link->setEnabled(true);
    ASSERT_GE(msUntil([&] { return link->peers() == 1; }), 0);
    stage->state.setTransitions({.changeOnDownbeat = true});
    stage->state.recallSongAt(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->state.currentBeat().has_value(); }, kWaitMs));
    std::optional<std::uint64_t> barLine;
    QObject::connect(&stage->state, &StageSession::songRecalled,
                     [&](const SongRef&, std::optional<std::uint64_t> frame) { barLine = frame; });
    std::vector<ClickTrack::RenderedClick> placed;
    QObject::connect(&stage->generator, &ClickGeneratorCommands::clickRendered,
                     [&](int tick, quint64 frame) {
                         placed.push_back({tick, static_cast<std::uint64_t>(frame)});
                     });
    stage->state.recallSongAt(1);
    ASSERT_TRUE(stage->state.armedIndex().has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return barLine.has_value(); }, kWaitMs));
    ASSERT_GE(msUntil([&] { return std::lround(peer.timeline().tempo) == 130; }), 0);
    QTest::qWait(1500);
    const auto first = std::find_if(placed.begin(), placed.end(),
                                    [&](const auto& click) { return click.frame == *barLine; });
    ASSERT_NE(first, placed.end()) << "the song's first click is on its bar line";
    EXPECT_EQ(first->tick, 0);
    const std::int64_t offset = link->link().now() - steadyMicros();
    const Peer::Timeline timeline = peer.timeline();
    const double beat = timeline.beatAt(stage->card->heardNanoseconds(*barLine) / 1000 + offset);
    const double offMs = (beat - 4.0 * std::round(beat / 4.0)) * 60000.0 / timeline.tempo;
    std::printf("armed song at 130 BPM: its first click heard %.3f ms off the session's bar line\n",
                offMs);
    EXPECT_LT(std::abs(offMs), 1.0);
}

// With START/STOP shared, the peer's transport starts and stops the click, and ours theirs.
TEST_F(LinkSessionTest, StartAndStopAreSharedWhenAskedFor) {
    Peer peer;
    ASSERT_TRUE(peer.ready());
    link->setEnabled(true);
    link->setStartStopSync(true);
    ASSERT_GE(msUntil([&] { return link->peers() == 1; }), 0);
    ASSERT_EQ(peer.ask("play"), "ok");
    EXPECT_GE(msUntil([&] { return stage->state.metronomeRunning(); }), 0) << "the peer started";
    ASSERT_EQ(peer.ask("stop"), "ok");
    EXPECT_GE(msUntil([&] { return !stage->state.metronomeRunning(); }), 0) << "the peer stopped";
    stage->state.perform(stage_command::StartClick{});
    EXPECT_GE(msUntil([&] { return peer.ask("playing") == "playing 1"; }), 0) << "ours reached it";
    EXPECT_EQ(store.boolean(QString::fromLatin1(StageLink::kStartStopKey)), true);
}

// Every beat of the session sounds, once, on its beat, while the sound card's clock drifts from
// Link's and the session's tempo is fractional: the click follows the drift without dropping a
// beat to catch up.
TEST_F(LinkSessionTest, EveryBeatSoundsWhileTheCardDrifts) {
    struct Case {
        double skewPpm;
        double tempo;
    };
    for (const Case c : {Case{500.0, 97.4}, Case{-500.0, 120.0}}) {
        restartStage(c.skewPpm);
        Peer peer;
        ASSERT_TRUE(peer.ready());
        link->setEnabled(true);
        ASSERT_GE(msUntil([&] { return link->peers() == 1; }), 0);
        ASSERT_EQ(peer.ask(QByteArray("tempo ") + QByteArray::number(c.tempo)), "ok");
        // Link keeps a tempo as whole microseconds a beat.
        ASSERT_GE(msUntil([&] { return std::abs(link->link().tempo() - c.tempo) < 1e-3; }), 0);
        stage->state.perform(stage_command::StartClick{});
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return stage->state.currentBeat().has_value(); }, kWaitMs));
        QTest::qWait(500);
        stage->card->takeOnsets();
        renderedClicks.clear();
        recordPlaced();
        LinkClock clock;
        std::tie(clock.startSteadyUs, clock.startOffset) = linkLessSteady();
        QTest::qWait(phaseSeconds() * 1000);
        std::tie(clock.endSteadyUs, clock.endOffset) = linkLessSteady();
        const std::vector<PacedBackend::Onset> clicks = stage->card->takeOnsets();
        const Peer::Timeline timeline = peer.timeline();
        ASSERT_NEAR(timeline.tempo, c.tempo, 1e-3);
        ASSERT_GT(clicks.size(), 10U);

        const double beatMs = 60000.0 / timeline.tempo;
        std::map<std::int64_t, int> perBeat;
        double mean = 0;
        double worst = 0;
        for (const PacedBackend::Onset& click : clicks) {
            const double beat = timeline.beatAt(clock.micros(click.heardNs));
            const double error = std::abs(beat - std::round(beat)) * beatMs;
            ++perBeat[std::llround(beat)];
            mean += error;
            worst = std::max(worst, error);
        }
        mean /= static_cast<double>(clicks.size());
        int silent = 0;
        int doubled = 0;
        for (std::int64_t beat = perBeat.begin()->first; beat <= perBeat.rbegin()->first; ++beat) {
            const auto found = perBeat.find(beat);
            silent += found == perBeat.end() ? 1 : 0;
            doubled += found != perBeat.end() && found->second > 1 ? 1 : 0;
        }
        int restarts = 0;
        for (std::size_t i = 1; i < renderedClicks.size(); ++i)
            restarts += renderedClicks[i].tick != renderedClicks[i - 1].tick + 1 ? 1 : 0;
        std::printf(
            "card %+.0f ppm, session at %.1f BPM, %d s: %zu clicks, %d beats silent, %d doubled, "
            "%d restarts; against the peer's beats mean %.3f ms, worst %.3f ms; %d bar lines "
            "shifted back\n",
            c.skewPpm, c.tempo, phaseSeconds(), clicks.size(), silent, doubled, restarts, mean,
            worst, link->realignments());
        EXPECT_EQ(silent, 0) << c.skewPpm;
        EXPECT_EQ(doubled, 0) << c.skewPpm;
        EXPECT_EQ(restarts, 0) << "the run goes on through every correction";
        EXPECT_LT(mean, 1.0) << c.skewPpm;
        EXPECT_LT(worst, 3.0) << c.skewPpm;
    }
}

// A tempo given here while the click runs (typed, or with a song recalled) moves the click onto
// the session's new grid: each click heard is on a beat of the grid before the change or of the
// one after it, and no more than one beat goes silent.
TEST_F(LinkSessionTest, ATempoGivenHereKeepsTheClickOnTheGrid) {
    struct Change {
        const char* how;
        std::function<void()> act;
        double bpm;
    };
    const std::vector<Change> changes = {
        {"typed 97", [&] { stage->state.perform(stage_command::SetTempo{97}); }, 97},
        {"recalled 130", [&] { stage->state.recallSongAt(1); }, 130},
    };
    for (const Change& change : changes) {
        restartStage(0.0);
        Peer peer;
        ASSERT_TRUE(peer.ready());
        link->setEnabled(true);
        ASSERT_GE(msUntil([&] { return link->peers() == 1; }), 0);
        stage->state.perform(stage_command::StartClick{});
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return stage->state.currentBeat().has_value(); }, kWaitMs));
        QTest::qWait(1500);
        stage->card->takeOnsets();
        LinkClock clock;
        std::tie(clock.startSteadyUs, clock.startOffset) = linkLessSteady();
        const Peer::Timeline before = peer.timeline();
        const std::int64_t changedUs = link->link().now();
        change.act();
        ASSERT_GE(msUntil([&] { return std::abs(peer.timeline().tempo - change.bpm) < 1e-3; }), 0)
            << change.how;
        QTest::qWait(5000);
        std::tie(clock.endSteadyUs, clock.endOffset) = linkLessSteady();
        const std::vector<PacedBackend::Onset> clicks = stage->card->takeOnsets();
        const Peer::Timeline after = peer.timeline();
        ASSERT_GT(clicks.size(), 6U);

        const auto offGrid = [](const Peer::Timeline& grid, std::int64_t at) {
            const double beat = grid.beatAt(at);
            return std::abs(beat - std::round(beat)) * 60000.0 / grid.tempo;
        };
        int stray = 0;
        double worst = 0;
        double longestGapMs = 0;
        for (std::size_t i = 0; i < clicks.size(); ++i) {
            const std::int64_t at = clock.micros(clicks[i].heardNs);
            // Heard before the change took hold, a click belongs to the grid it was placed on.
            const double off = at < changedUs ? offGrid(before, at)
                                              : std::min(offGrid(before, at), offGrid(after, at));
            worst = std::max(worst, at < changedUs ? 0.0 : offGrid(after, at));
            stray += off > 1.0 ? 1 : 0;
            if (i > 0)
                longestGapMs =
                    std::max(longestGapMs,
                             static_cast<double>(clicks[i].heardNs - clicks[i - 1].heardNs) / 1e6);
        }
        const double slowerBeatMs = 60000.0 / std::min(before.tempo, after.tempo);
        std::printf(
            "%s while running: %zu clicks, %d off both grids, longest gap %.1f ms (a beat is "
            "%.1f ms at the slower tempo)\n",
            change.how, clicks.size(), stray, longestGapMs, slowerBeatMs);
        EXPECT_EQ(stray, 0) << change.how;
        EXPECT_LT(longestGapMs, 2.0 * slowerBeatMs + 50.0) << change.how << ": no silent bar";
    }
}

// START/STOP shared: a song recalled with the click stopped starts the peers, and sharing
// switched on while the click runs hears the peer's very next STOP.
TEST_F(LinkSessionTest, StartAndStopFollowRecallsAndALateSwitch) {
    Peer peer;
    ASSERT_TRUE(peer.ready());
    link->setEnabled(true);
    ASSERT_GE(msUntil([&] { return link->peers() == 1; }), 0);

    link->setStartStopSync(true);
    ASSERT_FALSE(stage->state.metronomeRunning());
    stage->state.recallSongAt(1);
    ASSERT_TRUE(stage->state.metronomeRunning());
    EXPECT_GE(msUntil([&] { return peer.ask("playing") == "playing 1"; }), 0)
        << "the recalled song's click started the peer";
    stage->state.perform(stage_command::StopClick{});
    ASSERT_GE(msUntil([&] { return peer.ask("playing") == "playing 0"; }), 0);

    link->setStartStopSync(false);
    ASSERT_EQ(peer.ask("play"), "ok");
    stage->state.perform(stage_command::StartClick{});
    ASSERT_TRUE(stage->state.metronomeRunning());
    link->setStartStopSync(true);
    QTest::qWait(300);
    ASSERT_EQ(peer.ask("stop"), "ok");
    EXPECT_GE(msUntil([&] { return !stage->state.metronomeRunning(); }), 0)
        << "the peer's first STOP after sharing was switched on";
}

}  // namespace
}  // namespace velmora::test
