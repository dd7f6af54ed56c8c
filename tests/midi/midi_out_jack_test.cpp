#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "audio/output_clock.h"
#include "jack_midi_receiver.h"
#include "jack_server_test.h"
#include "platform/preferences_store.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "services/midi_clock.h"
#include "services/midi_output.h"
#include "services/setlist_storage.h"
#include "session/setlist_session.h"
#include "session/stage_midi_out.h"
#include "session/stage_services.h"
#include "session/stage_session.h"
#include "support/log_capture.h"
#include "support/temp_home.h"

namespace velmora::test {
namespace {

constexpr int kWaitMs = 10000;
using Steady = std::chrono::steady_clock;

std::uint64_t steadyMicroseconds(Steady::time_point when) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count());
}

struct Stats {
    double median = 0;
    double mean = 0;
    double deviation = 0;
    double worst = 0;  // largest distance from `reference` (or the largest value without one)
    double p99 = 0;
};

Stats statsOf(std::vector<double> values, std::optional<double> reference = std::nullopt) {
    Stats stats;
    if (values.empty()) return stats;
    const auto count = static_cast<double>(values.size());
    stats.mean = std::accumulate(values.begin(), values.end(), 0.0) / count;
    double squares = 0;
    for (const double v : values) squares += (v - stats.mean) * (v - stats.mean);
    stats.deviation = std::sqrt(squares / count);
    std::vector<double> distances;
    for (const double v : values) distances.push_back(reference ? std::abs(v - *reference) : v);
    std::sort(distances.begin(), distances.end());
    stats.worst = distances.back();
    stats.p99 = distances[std::min(distances.size() - 1, distances.size() * 99 / 100)];
    std::sort(values.begin(), values.end());
    stats.median = values[values.size() / 2];
    return stats;
}

class MidiOutJackTest : public JackServerTest {
  protected:
    // Waits until `output` sends to `receiver`'s port.
    static bool sendingTo(MidiOutput& output, const QString& port) {
        output.setPort(port);
        return QTest::qWaitFor([&] { return output.connected(); }, kWaitMs);
    }

    TempHome home;
};

// A song's program change with its bank, and a control change, recalled fifty times by the
// keys' and a pedal's commands: each recall's bytes arrive once, whole and in order.
TEST_F(MidiOutJackTest, EachRecallSendsItsSongsMessagesOnceAndInOrder) {
    JackMidiReceiver keyboard("keyboard");
    ASSERT_TRUE(keyboard.ok());
    PreferencesStore store;
    MidiOutMessage organ;
    organ.number = 19;
    organ.bankMsb = 0;
    organ.bankLsb = 3;
    MidiOutMessage lights{MidiOutMessage::Kind::control, 10, 20, 127, std::nullopt, std::nullopt};
    MidiOutMessage piano;
    piano.number = 0;
    piano.channel = 2;
    ASSERT_TRUE(SetlistStorage(store).save({SetlistSong{"a", "Um", AppConfig{}, {organ, lights}},
                                            SetlistSong{"b", "Dois", AppConfig{}, {piano}},
                                            SetlistSong{"c", "Tres", AppConfig{}, {}}}));
    store.setText(QString::fromLatin1(StageMidiOut::kPortKey), QStringLiteral("JACK: keyboard:in"));
    AudioEngine engine{std::make_unique<OfflineBackend>()};
    AudioController audio{engine};
    ClickGenerator generator;
    StageServices services(audio, &generator, store);
    StageSession state(services);
    state.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.setlist().songs().size() == 3; }, kWaitMs));
    StageMidiOut out(state, services);
    ASSERT_TRUE(QTest::qWaitFor([&] { return out.output().connected(); }, kWaitMs))
        << "the remembered port is taken";
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard.connected(); }, kWaitMs));

    using Kind = StageCommand::Kind;
    std::vector<std::vector<std::uint8_t>> expected;
    std::vector<std::uint64_t> pressed;
    const auto expect = [&](int index, std::uint64_t press) {
        const SongRef song = state.setlist().songAt(index);
        for (const MidiOutMessage& message : song->midiOut) {
            const std::vector<std::uint8_t> bytes = message.bytes();
            for (std::size_t at = 0; at < bytes.size();) {
                const std::size_t length = (bytes[at] & 0xF0) == 0xC0 ? 2 : 3;
                expected.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
                pressed.push_back(press);
                at += length;
            }
        }
    };
    for (int recall = 0; recall < 50; ++recall) {
        const int before = state.setlist().activeIndex();
        const std::uint64_t press = steadyMicroseconds(Steady::now());
        switch (recall % 3) {
            case 0:
                state.perform(StageCommand::selectSong(recall % 2));  // a pedal's program change
                break;
            case 1:
                state.perform(StageCommand::of(Kind::nextSong));  // Right, a page-turner pedal
                break;
            default:
                state.perform(StageCommand::of(Kind::previousSong));
                break;
        }
        if (state.setlist().activeIndex() != before || recall % 3 == 0)
            expect(state.setlist().activeIndex(), press);
        QTest::qWait(20);
    }
    std::vector<JackMidiReceiver::Received> received;
    const bool arrived = QTest::qWaitFor(
        [&] {
            for (auto& message : keyboard.take()) received.push_back(std::move(message));
            return received.size() >= expected.size();
        },
        kWaitMs);
    EXPECT_TRUE(arrived);
    QTest::qWait(300);
    for (auto& message : keyboard.take()) received.push_back(std::move(message));
    ASSERT_EQ(received.size(), expected.size()) << "none lost, none doubled";
    std::vector<double> latencyMs;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(received[i].bytes, expected[i]) << "message " << i;
        latencyMs.push_back(static_cast<double>(received[i].microseconds -
                                                std::min(received[i].microseconds, pressed[i])) /
                            1000.0);
    }
    const Stats latency = statsOf(latencyMs);
    std::printf("recall to arrival over %zu messages: median %.2f ms, worst %.2f ms\n",
                latencyMs.size(), latency.median, latency.worst);
}

// An output clock running in real time from a moment the test chose.
class RunningClock final : public OutputClock {
  public:
    static constexpr std::uint32_t kRate = 44100;
    RunningClock() : m_start(Steady::now()) {}
    std::uint64_t heardFramePosition() const noexcept override {
        const double seconds = std::chrono::duration<double>(Steady::now() - m_start).count();
        return static_cast<std::uint64_t>(seconds * kRate);
    }
    std::uint32_t sampleRate() const noexcept override { return kRate; }
    Steady::time_point heardAt(std::uint64_t frame) const {
        return m_start + std::chrono::nanoseconds(
                             static_cast<std::int64_t>(static_cast<double>(frame) * 1e9 / kRate));
    }

  private:
    Steady::time_point m_start;
};

// Stands in for the click generator: places a run's clicks at `tempo` and tells of them a tenth
// of a second before they are heard, as the engine's buffering does.
class PlacedClicks final : public ClickGeneratorCommands {
  public:
    explicit PlacedClicks(const RunningClock& clock) : m_clock(clock) {}
    void initialize(const QByteArray&, const QByteArray&, int, int, bool, int, int) override {}
    void play() override {}
    void stop() override {}
    void setTempo(int) override {}
    void setVolume(int) override {}
    void setRoute(double, int) override {}
    void setBeatsPerBar(int) override {}
    void setPattern(const ClickPattern&) override {}
    void setSounds(const QByteArray&, const QByteArray&) override {}
    void destroy() override {}
    void changeAt(std::uint64_t, const ClickTrack::RunChange&) override {}
    void setCountIn(const QList<QByteArray>&) override {}
    std::optional<std::array<std::uint64_t, 2>> nextBarLines() const override {
        return std::nullopt;
    }
    void collectRendered() override {
        const std::uint64_t rendered = m_clock.heardFramePosition() + RunningClock::kRate / 10;
        while (m_running && frameOf(m_next) <= rendered) {
            emit clickRendered(static_cast<int>(m_next), frameOf(m_next));
            ++m_next;
        }
    }

    void start(std::uint64_t firstFrame, int tempo) {
        m_first = firstFrame;
        m_tempo = tempo;
        m_next = 0;
        m_running = true;
        emit runStarted();
        collectRendered();
    }
    void end() {
        m_running = false;
        emit runStopped();
    }
    std::uint64_t frameOf(std::uint64_t click) const {
        return m_first + (2 * click * RunningClock::kRate * 60 + m_tempo) / (2 * m_tempo);
    }

  private:
    const RunningClock& m_clock;
    std::uint64_t m_first = 0;
    std::uint64_t m_next = 0;
    std::uint64_t m_tempo = 120;
    bool m_running = false;
};

// The clock a drum machine would follow: Song Position 0 and Start on the first click heard,
// 24 clocks a beat on the clicks' frames, Stop when the click stops.
TEST_F(MidiOutJackTest, TheClockFollowsTheHeardClicks) {
    for (const int bpm : {120, 97}) {
        JackMidiReceiver machine("machine");
        ASSERT_TRUE(machine.ok());
        MidiOutput output;
        ASSERT_TRUE(sendingTo(output, QStringLiteral("JACK: machine:in")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return machine.connected(); }, kWaitMs));
        RunningClock clock;
        PlacedClicks clicks(clock);
        MidiClock midiClock(output, clicks, &clock, [bpm] { return MidiClock::Tempo{bpm, 24}; });
        midiClock.setEnabled(true);
        QTest::qWait(200);
        const std::uint64_t first = clock.heardFramePosition() + RunningClock::kRate / 5;
        clicks.start(first, bpm);
        // Longer for a measurement: VELMORA_CLOCK_SECONDS=60.
        const int kSeconds = qEnvironmentVariableIntValue("VELMORA_CLOCK_SECONDS") > 0
                                 ? qEnvironmentVariableIntValue("VELMORA_CLOCK_SECONDS")
                                 : 8;
        QTest::qWait(kSeconds * 1000);
        clicks.end();
        QTest::qWait(200);
        const std::vector<JackMidiReceiver::Received> got = machine.take();
        ASSERT_GE(got.size(), 3U);
        EXPECT_EQ(got[0].bytes, (std::vector<std::uint8_t>{0xF2, 0, 0}));
        EXPECT_EQ(got[1].bytes, (std::vector<std::uint8_t>{0xFA}));
        EXPECT_EQ(got.back().bytes, (std::vector<std::uint8_t>{0xFC}));
        std::vector<std::uint64_t> clocks;
        for (const auto& message : got)
            if (message.bytes == std::vector<std::uint8_t>{0xF8})
                clocks.push_back(message.microseconds);
        const double expectedMs = 60000.0 / (bpm * 24.0);
        std::vector<double> intervals;
        for (std::size_t i = 1; i < clocks.size(); ++i)
            intervals.push_back(static_cast<double>(clocks[i] - clocks[i - 1]) / 1000.0);
        std::vector<double> offsets;  // each beat's clock against its click heard
        for (std::size_t beat = 0; beat * 24 < clocks.size(); ++beat) {
            const double heard =
                static_cast<double>(steadyMicroseconds(clock.heardAt(clicks.frameOf(beat))));
            offsets.push_back((static_cast<double>(clocks[beat * 24]) - heard) / 1000.0);
        }
        const Stats interval = statsOf(intervals, expectedMs);
        const Stats offset = statsOf(offsets);
        std::printf(
            "%d BPM: %zu clocks in %d s, interval mean %.4f ms (expected %.4f), "
            "deviation %.3f ms, p99 off %.3f ms, worst off %.3f ms; beat offset mean "
            "%+.3f ms, worst %.3f ms\n",
            bpm, clocks.size(), kSeconds, interval.mean, expectedMs, interval.deviation,
            interval.p99, interval.worst, offset.mean,
            statsOf([&] {
                std::vector<double> magnitudes;
                for (const double o : offsets) magnitudes.push_back(std::abs(o));
                return magnitudes;
            }())
                .worst);
        const double expectedClocks = kSeconds * bpm * 24.0 / 60.0;
        EXPECT_NEAR(static_cast<double>(clocks.size()), expectedClocks, 24.0 * 2);
        EXPECT_NEAR(interval.mean, expectedMs, 0.05);
        // Each clock is placed on its frame within the JACK cycle, not at the cycle's start.
        EXPECT_LT(interval.p99, 1.0) << "jitter";
        EXPECT_LT(std::abs(offset.mean), 2.0) << "steady offset from the heard clicks";
    }
}

}  // namespace
}  // namespace velmora::test
