// The MIDI threads watched for heap and lock use through a private JACK server: a pedal's
// messages into MidiInput on JACK's thread, and MidiOutput's sending thread and JACK port
// feeding a receiver a song's program change and a run of clock pulses, part of it cancelled.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

#include "jack_midi_receiver.h"
#include "jack_midi_sender.h"
#include "jack_server_test.h"
#include "realtime_guard.h"
#include "services/midi/midi_input.h"
#include "services/midi/midi_output.h"

namespace velmora::test {
namespace {

constexpr int kWaitMs = 15000;
constexpr int kPedalMessages = 300;
constexpr int kClocksHeard = 40;
constexpr int kClocksCancelled = 40;
constexpr auto kClockSpacing = std::chrono::milliseconds(10);
constexpr std::uint8_t kTimingClock = 0xF8;

class MidiRealtimeTest : public JackServerTest {
  protected:
    void SetUp() override {
        JackServerTest::SetUp();
        if (IsSkipped()) return;
        // Before any client starts its thread.
        watchRealtimeSections();
    }
};

TEST_F(MidiRealtimeTest, JacksThreadsAndTheSenderNeverLockOrAllocate) {
    JackMidiSender pedal("pedal");
    JackMidiReceiver gear("gear");
    ASSERT_TRUE(pedal.ok());
    ASSERT_TRUE(gear.ok());
    MidiInput input;
    std::vector<MidiMessage> heard;
    QObject::connect(&input, &MidiInput::received,
                     [&](const MidiMessage& message) { heard.push_back(message); });
    input.setChoice(MidiInput::kAllPorts);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return input.openPorts().contains(QStringLiteral("JACK: pedal:out")); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pedal.connected(); }, kWaitMs));
    MidiOutput output;
    output.setPort(QStringLiteral("JACK: gear:in"));
    ASSERT_TRUE(output.connected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return gear.connected(); }, kWaitMs));
    resetRealtimeReport();

    // In: a pedal's control changes in bursts, the UI thread turning between them.
    for (int i = 0; i < kPedalMessages; ++i) {
        ASSERT_TRUE(pedal.send({0xB0, static_cast<std::uint8_t>(i % 128), 127}));
        if (i % 30 == 29) QTest::qWait(20);
    }
    // Out: a bank select and program change as one send, then the clock, whose later half is
    // taken back before it is due.
    using Clock = MidiOutput::Clock;
    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(50);
    output.sendAt(start, {0xB0, 0x00, 1, 0xB0, 0x20, 2, 0xC0, 5});
    for (int i = 0; i < kClocksHeard; ++i)
        output.sendAt(start + i * kClockSpacing, {kTimingClock}, MidiOutput::Lane::clock);
    const Clock::time_point lastHeard = start + (kClocksHeard - 1) * kClockSpacing;
    // A cancel takes back what the port holds ahead of its moment too: the clocks to be heard
    // are out before it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Clock::now() > lastHeard + std::chrono::milliseconds(30); }, kWaitMs));
    const Clock::time_point takenBack = Clock::now() + std::chrono::milliseconds(200);
    for (int i = 0; i < kClocksCancelled; ++i)
        output.sendAt(takenBack + i * kClockSpacing, {kTimingClock}, MidiOutput::Lane::clock);
    output.cancelPending(MidiOutput::Lane::clock);

    // A late cycle of the server (a busy machine) may lose what was written in it on the way;
    // then what arrived within a second is all there is.
    std::vector<JackMidiReceiver::Received> received;
    const auto clocks = [&] {
        return std::count_if(received.begin(), received.end(), [](const auto& message) {
            return message.bytes == std::vector<std::uint8_t>{kTimingClock};
        });
    };
    const auto takeReceived = [&] {
        for (auto& message : gear.take()) received.push_back(std::move(message));
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            takeReceived();
            const bool whole = heard.size() == static_cast<std::size_t>(kPedalMessages) &&
                               clocks() == kClocksHeard;
            return whole ||
                   (pedal.xruns() > 0 && Clock::now() > takenBack + std::chrono::seconds(1));
        },
        kWaitMs))
        << heard.size() << " pedal messages heard, " << clocks() << " clocks received";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Clock::now() > takenBack + kClocksCancelled * kClockSpacing; }, kWaitMs));
    QTest::qWait(100);
    takeReceived();
    output.setPort({});
    input.setChoice({});
    const bool lossless = pedal.xruns() == 0;

    const std::vector<RealtimeThreadReport> rows = realtimeThreadReports();
    std::cout << threadTable("pedal in; program, clocks, cancel", rows) << std::endl;
    const auto takenBackUs = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(
            (takenBack - std::chrono::milliseconds(50)).time_since_epoch())
            .count());
    for (const auto& message : received)
        EXPECT_FALSE(message.bytes[0] == kTimingClock && message.microseconds >= takenBackUs)
            << "a cancelled clock went out";
    if (lossless) {
        EXPECT_EQ(heard.size(), static_cast<std::size_t>(kPedalMessages));
        EXPECT_EQ(clocks(), kClocksHeard);
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.front().bytes, (std::vector<std::uint8_t>{0xB0, 0x00, 1}));
    }
    for (const char* where : {"MIDI in", "MIDI out", "MIDI out port"}) {
        SCOPED_TRACE(where);
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const RealtimeThreadReport& r) {
            return r.where == where;
        });
        ASSERT_NE(row, rows.end()) << "the thread was watched";
        EXPECT_GT(row->sections, 0U);
        EXPECT_EQ(row->locks, 0U);
        EXPECT_EQ(row->allocations, 0U);
        EXPECT_EQ(row->releases, 0U);
    }
    EXPECT_TRUE(realtimeReport().clean()) << realtimeReport().describe();
}

}  // namespace
}  // namespace velmora::test
