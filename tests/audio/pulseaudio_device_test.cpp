// A real sound server: a private PulseAudio daemon with one null sink, which is unloaded while
// the pad and the click play through PortAudio and ALSA's PulseAudio plug-in, then loaded again.
// Skips when no PulseAudio daemon can be started here. Runs in a process of its own: ALSA reads
// its configuration once per process.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "audio/audio_engine.h"
#include "audio/portaudio_backend.h"
#include "audio/system_audio_backend.h"
#include "audio_test_support.h"
#include "click_generator_fixtures.h"
#include "private_sound_server.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "services/notes_loader.h"
#include "services/pad_audio_service.h"
#include "support/session/log_capture.h"
#include "support/session/temp_home.h"

namespace velmora::test {
namespace {

// Through ALSA's plug-in (PortAudio), or natively: the same loss and return.
class SinkLoss : public ::testing::TestWithParam<bool> {};

TEST_P(SinkLoss, SinkUnloadedWhilePadAndClickPlayAndLoadedAgain) {
    const bool native = GetParam();
    PrivateSoundServer server;
    if (!server.problem().isEmpty()) GTEST_SKIP() << server.problem().toStdString();
    const auto module = server.pactl({"load-module", "module-null-sink", "sink_name=stage"});
    ASSERT_TRUE(module) << "no null sink";
    ASSERT_TRUE(server.pactl({"set-default-sink", "stage"}));

    ASSERT_TRUE(server.becomeTheSystemsServer());

    AudioEngine engine(native
                           ? std::unique_ptr<AudioBackend>(std::make_unique<SystemAudioBackend>())
                           : std::make_unique<PortAudioBackend>());
    AudioController audio(engine);
    if (const std::string problem = openOutput(engine); !problem.empty()) GTEST_SKIP() << problem;
    ClickGenerator click;
    click.setHeardTimeline(&engine.heardTimeline());
    engine.attachSource(&click);
    click.initialize(floatWav(kMainSound, kRate), floatWav(kAccentSound, kRate), 120, 0.8, true, 4,
                     kRate);
    click.play();

    SinePad sine(audio);
    PadAudioService& pad = sine.pad;
    QFuture<void> started = sine.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.isFinished(); }, kWaitMs));
    ASSERT_TRUE(pad.currentHandle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.streamsOnStage() == 1; }, kWaitMs))
        << "not playing into the sink";

    LogCapture log;
    ASSERT_TRUE(server.pactl({"unload-module", *module}));
    // The sink is gone: the stream dies or idles, and the program carries on either way.
    QElapsedTimer gone;
    gone.start();
    while (gone.elapsed() < 3000) {
        pad.setVolume(0.5 + 0.1 * static_cast<double>(gone.elapsed() % 3));
        QTest::qWait(50);
    }

    const auto again = server.pactl({"load-module", "module-null-sink", "sink_name=stage"});
    ASSERT_TRUE(again);
    ASSERT_TRUE(server.pactl({"set-default-sink", "stage"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.streamsOnStage() == 1; }, kWaitMs))
        << "the pad and the click do not play into the sink that came back\n"
        << log.lines().join('\n').toStdString();
    const std::uint64_t before = engine.heardFramePosition();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return engine.heardFramePosition() > before + kRate / 2; }, kWaitMs));
    EXPECT_TRUE(engine.isStreamRunning());
    EXPECT_TRUE(pad.currentHandle() && engine.isValidVoiceHandle(*pad.currentHandle()))
        << "the pad still sounds";
    // One line when the stream died with the sink, one when it came back; none while it was away.
    EXPECT_EQ(log.count("[Audio] Output stream stopped: "), 1)
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.count("[Audio] Output stream resumed on device "), 1)
        << log.lines().join('\n').toStdString();

    pad.dispose();
    engine.detachSource(&click);
    click.setHeardTimeline(nullptr);
    engine.deinit();
}

INSTANTIATE_TEST_SUITE_P(Backends, SinkLoss, ::testing::Values(false, true),
                         [](const auto& backend) {
                             return backend.param ? "native" : "portaudio";
                         });

// A four-channel sink of the sound server: the program asks the server how many channels it
// has, opens all four through PortAudio, and the pad on 1+2 and the click on 3+4 reach only
// their own channels.
TEST(PulseAudioDeviceTest, FourChannelSinkCarriesPadAndClickOnTheirOwnPairs) {
    PrivateSoundServer server;
    if (!server.problem().isEmpty()) GTEST_SKIP() << server.problem().toStdString();
    ASSERT_TRUE(server.pactl({"load-module", "module-null-sink", "sink_name=stage", "channels=4",
                              "channel_map=front-left,front-right,rear-left,rear-right",
                              "format=float32le", "rate=44100"}))
        << "no null sink";

    ASSERT_TRUE(server.becomeTheSystemsServer());

    AudioEngine engine(std::make_unique<PortAudioBackend>());
    AudioController audio(engine);
    if (const std::string problem = openOutput(engine); !problem.empty()) GTEST_SKIP() << problem;
    ASSERT_EQ(engine.outputChannelCount(), 4) << "the server's four channels were not found";

    SinePad sine(audio);
    PadAudioService& pad = sine.pad;
    pad.setOutputCount(engine.outputChannelCount());
    pad.setChannel(OutputChannel::both);
    QFuture<void> started = sine.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.isFinished(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.streamsOnStage() == 1; }, kWaitMs));
    QTest::qWait(300);
    const ChannelLevels padLevels = levels(server.recordStage(4, 1500), 4);
    printLevels("pad on 1+2", padLevels);

    pad.stopCurrent();
    QTest::qWait(500);
    ClickGenerator click;
    click.setHeardTimeline(&engine.heardTimeline());
    engine.attachSource(&click);
    click.initialize(floatWav(kMainSound, kRate), {}, 240, 1.0, true, 4, kRate);
    click.setRoute(0.0, 1);
    click.play();
    QTest::qWait(300);
    const ChannelLevels clickLevels = levels(server.recordStage(4, 1500), 4);
    printLevels("click on 3+4", clickLevels);

    expectEachPairApart(padLevels, clickLevels);

    pad.dispose();
    engine.detachSource(&click);
    click.setHeardTimeline(nullptr);
    engine.deinit();
}

}  // namespace
}  // namespace velmora::test
