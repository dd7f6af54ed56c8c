#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <memory>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "jack_midi_sender.h"
#include "jack_server_test.h"
#include "platform/preferences_store.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "services/setlist_storage.h"
#include "session/setlist_session.h"
#include "session/stage_services.h"
#include "session/stage_session.h"
#include "stage/midi_control.h"
#include "stage/stage.h"
#include "support/session/log_capture.h"
#include "support/session/temp_home.h"

namespace velmora::test {
namespace {

constexpr int kWaitMs = 10000;
// The messages around `index`, as "number/value" pairs.
std::string describe(const std::vector<MidiMessage>& messages, std::ptrdiff_t index) {
    std::string text;
    for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(0, index - 2);
         i < std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(messages.size()), index + 3);
         ++i) {
        const MidiMessage& m = messages[static_cast<std::size_t>(i)];
        text += (i == index ? "[" : " ") + std::to_string(m.number) + "/" +
                std::to_string(m.value) + (i == index ? "]" : " ");
    }
    return text;
}

// A message not handled this long after a late cycle of the server was dropped by it.
constexpr int kLostAfterMs = 3000;

class MidiJackTest : public JackServerTest {
  protected:
    void SetUp() override {
        JackServerTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(SetlistStorage(store).save({SetlistSong{"a", "Um", AppConfig{}},
                                                SetlistSong{"b", "Dois", AppConfig{}},
                                                SetlistSong{"c", "Tres", AppConfig{}}}));
        services = std::make_unique<StageServices>(audio, &generator, store);
        stage = std::make_unique<Stage>(*services);
        stage->start();
        state = &stage->session();
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->setlist().songs().size() == 3; }, kWaitMs));
        midi = &stage->midiControl();
        midi->choosePort(MidiInput::kAllPorts);
    }

    void TearDown() override {
        midi = nullptr;
        state = nullptr;
        stage.reset();
        services.reset();
    }

    // Waits until the MIDI input listens to `sender`.
    bool listening(const JackMidiSender& sender) {
        const QString port = QStringLiteral("JACK: ") + QString::fromStdString(sender.portName());
        return QTest::qWaitFor([&] { return midi->input().openPorts().contains(port); }, kWaitMs);
    }

    TempHome home;
    PreferencesStore store;
    AudioEngine engine{std::make_unique<OfflineBackend>()};
    AudioController audio{engine};
    ClickGenerator generator;
    std::unique_ptr<StageServices> services;
    std::unique_ptr<Stage> stage;
    StageSession* state = nullptr;
    MidiControl* midi = nullptr;
};

TEST_F(MidiJackTest, ProgramChangesAndTaughtPedalsDriveTheSetlistAndTheClick) {
    JackMidiSender pedal("pedal");
    ASSERT_TRUE(pedal.ok());
    ASSERT_TRUE(listening(pedal));

    pedal.send({0xC0, 2});
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->setlist().activeIndex() == 2; }, kWaitMs));
    pedal.send({0xC0, 9});  // past the end: nothing
    pedal.send({0xC0, 0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->setlist().activeIndex() == 0; }, kWaitMs));

    // Taught: a sustain pedal steps on, a foot switch on a note starts the click.
    midi->learn(MidiAction::nextSong);
    pedal.send({0xB0, 64, 127});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return midi->mapping().trigger(MidiAction::nextSong).has_value(); }, kWaitMs));
    EXPECT_EQ(state->setlist().activeIndex(), 0) << "the press that teaches does nothing else";
    pedal.send({0xB0, 64, 0});
    pedal.send({0xB0, 64, 127});
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->setlist().activeIndex() == 1; }, kWaitMs));
    midi->learn(MidiAction::toggleClick);
    pedal.send({0x90, 36, 100});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return midi->mapping().trigger(MidiAction::toggleClick).has_value(); }, kWaitMs));
    pedal.send({0x90, 36, 100});
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->metronomeRunning(); }, kWaitMs));

    // Kept for the next start.
    MidiControl again(*state, store);
    again.start();
    EXPECT_EQ(again.input().choice(), MidiInput::kAllPorts);
    EXPECT_EQ(again.mapping().trigger(MidiAction::nextSong),
              (MidiTrigger{MidiMessage::Kind::controlChange, 64}));
}

TEST_F(MidiJackTest, APortThatVanishesIsDroppedAndPickedUpWhenItComesBack) {
    LogCapture log;
    auto pedal = std::make_unique<JackMidiSender>("stomp");
    ASSERT_TRUE(listening(*pedal));
    const QString port = QStringLiteral("JACK: ") + QString::fromStdString(pedal->portName());
    pedal.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return midi->input().openPorts().isEmpty(); }, kWaitMs));
    EXPECT_EQ(log.count("[MIDI] Port gone: " + port), 1);

    pedal = std::make_unique<JackMidiSender>("stomp");
    ASSERT_TRUE(listening(*pedal));
    pedal->send({0xC0, 1});
    EXPECT_TRUE(QTest::qWaitFor([&] { return state->setlist().activeIndex() == 1; }, kWaitMs));
    EXPECT_EQ(log.count("[MIDI] Listening to " + port), 2);
}

// A cable glitch: the pedal goes and comes back under the same name well within one look at
// the ports. Its connection went with it, so it is opened again and the next press works.
TEST_F(MidiJackTest, APortBackUnderItsNameBeforeTheNextLookIsOpenedAgain) {
    LogCapture log;
    auto pedal = std::make_unique<JackMidiSender>("glitch");
    ASSERT_TRUE(listening(*pedal));
    const QString port = QStringLiteral("JACK: ") + QString::fromStdString(pedal->portName());
    midi->input().rescan();  // the look just happened: the next is a second away
    pedal.reset();
    pedal = std::make_unique<JackMidiSender>("glitch");
    ASSERT_TRUE(pedal->ok());
    EXPECT_EQ(QString::fromStdString(pedal->portName()), port.mid(6)) << "the same name";
    EXPECT_FALSE(pedal->connected()) << "JACK dropped the old connection";
    ASSERT_TRUE(QTest::qWaitFor([&] { return pedal->connected(); }, kWaitMs));
    EXPECT_EQ(log.count("[MIDI] Port came back: " + port), 1);
    pedal->send({0xC0, 2});
    EXPECT_TRUE(QTest::qWaitFor([&] { return state->setlist().activeIndex() == 2; }, kWaitMs));
}

TEST_F(MidiJackTest, AFloodOfTenThousandInASecondArrivesWholeAndInOrder) {
    JackMidiSender keyboard("flood");
    ASSERT_TRUE(listening(keyboard));
    std::vector<MidiMessage> heard;
    QObject::connect(&midi->input(), &MidiInput::received,
                     [&heard](const MidiMessage& message) { heard.push_back(message); });
    constexpr int kFlood = 10000;
    std::vector<MidiMessage> sent;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kFlood; ++i) {
        const auto number = static_cast<std::uint8_t>(i % 128);
        const auto value = static_cast<std::uint8_t>((i / 128) % 128);
        sent.push_back({MidiMessage::Kind::controlChange, 1, number, value});
        ASSERT_TRUE(keyboard.send({0xB0, number, value}));
        if (i % 100 == 99) QTest::qWait(10);  // a hundred every 10 ms
    }
    const std::uint64_t xrunsBefore = keyboard.xruns();
    // Everything arrives, or, once the server has had late cycles, nothing more comes for a
    // while: what it dropped in them no listener can hear.
    std::size_t lastCount = 0;
    QElapsedTimer quiet;
    quiet.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (heard.size() != lastCount) {
                lastCount = heard.size();
                quiet.restart();
            }
            return heard.size() >= sent.size() ||
                   (keyboard.xruns() != xrunsBefore && quiet.elapsed() > kLostAfterMs);
        },
        4 * kWaitMs));
    if (keyboard.xruns() == xrunsBefore) {
        const auto mismatch = std::mismatch(heard.begin(), heard.end(), sent.begin(), sent.end());
        EXPECT_TRUE(mismatch.first == heard.end() && mismatch.second == sent.end())
            << "first difference at message " << mismatch.first - heard.begin() << " of "
            << heard.size() << " heard: " << describe(heard, mismatch.first - heard.begin())
            << " where " << describe(sent, mismatch.second - sent.begin()) << " was sent";
    } else {
        // In order, each message once: what did arrive is what was sent, less the dropped.
        std::size_t next = 0;
        for (const MidiMessage& message : heard) {
            while (next < sent.size() && !(sent[next] == message)) ++next;
            ASSERT_LT(next, sent.size()) << "a message out of order or never sent";
            ++next;
        }
    }
    std::cout << "[ MIDI     ] " << kFlood << " messages sent in " << clock.elapsed() << " ms, "
              << heard.size() << " handled; " << keyboard.xruns() - xrunsBefore
              << " late cycles of the server\n";
}

// The figure for the pedal-to-song path: from the message handed to JACK to the controller
// having recalled the song. Printed, not asserted: these machines are shared.
TEST_F(MidiJackTest, PedalToSongLatencyIsMeasured) {
    JackMidiSender pedal("latency");
    ASSERT_TRUE(listening(pedal));
    // A plain event loop, as the program runs: it wakes the moment the message is posted.
    QElapsedTimer clock;
    qint64 recalledAt = -1;
    QEventLoop loop;
    QObject::connect(state, &StageSession::setlistChanged, &loop, [&] {
        recalledAt = clock.nsecsElapsed();
        loop.quit();
    });
    // One timer, started again for each change: a timer left over from an earlier change must
    // not end a later change's wait.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    std::vector<double> ms;
    int lostInLateCycles = 0;
    for (int i = 0; i < 100; ++i) {
        recalledAt = -1;
        giveUp.start(kLostAfterMs);
        const std::uint64_t xrunsBefore = pedal.xruns();
        clock.start();
        pedal.send({0xC0, static_cast<std::uint8_t>(i % 2)});
        loop.exec();
        giveUp.stop();
        // A change the server dropped in a late cycle never reached the program: sent again.
        // Without a late cycle, a change that goes unanswered is the program's fault.
        if (recalledAt < 0 && pedal.xruns() != xrunsBefore && lostInLateCycles < 10) {
            ++lostInLateCycles;
            --i;
            continue;
        }
        ASSERT_GE(recalledAt, 0) << i;
        ms.push_back(static_cast<double>(recalledAt) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::cout << "[ MIDI     ] pedal to song recalled over 100 program changes: median "
              << ms[ms.size() / 2] << " ms, worst " << ms.back() << " ms; " << lostInLateCycles
              << " sent again after the server dropped them in late cycles\n";
}

}  // namespace
}  // namespace velmora::test
