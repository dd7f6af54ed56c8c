/*
 * Drives the engine through failed starts, device changes, a dead stream, shutdown and file
 * loading, on a backend that produces audio when a test calls render. Rendered frames advance by
 * exact counts, so a test can name the frame at which playback must resume. The start failures
 * build their own engine because init has to throw there; the other tests share the fixture's
 * initialized one. Stream trouble is observed by calling the controller's checkStream by hand and
 * comparing the captured log lines.
 */
#include <sndfile.h>
#include <QFuture>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "engine_test_fixture.h"
#include "services/audio_controller.h"
#include "support/session/log_capture.h"

namespace velmora::test {
namespace {

// Left rises from 1/frames to 1 and right stays silent, so a left sample tells which frame was
// played: in a 5000-frame ramp, frame 1000 holds 1001/5000 = 0.2002. Starting at i + 1 keeps even
// the first left sample above zero, which the "still audible" checks rely on.
DecodedAudio rampSound(std::uint32_t frames) {
    DecodedAudio audio;
    audio.sampleRate = kRate;
    for (std::uint32_t i = 0; i < frames; ++i) {
        audio.samples.push_back(static_cast<float>(i + 1) / static_cast<float>(frames));
        audio.samples.push_back(0.0f);
    }
    return audio;
}

constexpr int kReopenMs =
    static_cast<int>(std::chrono::milliseconds(AudioEngine::kReopenInterval).count());

// qWaitFor keeps this thread's event loop running, so work posted back to it can complete the
// future. After a timeout the expectation has failed, but result() still blocks until a result
// exists.
SoundLoadResult waitFor(QFuture<SoundLoadResult> future) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 10000));
    return future.result();
}

TEST(EngineStartTest, FailuresToStartAreReportedAndLeaveTheEngineDown) {
    struct Case {
        const char* what;
        std::function<void(OfflineBackend&)> arrange;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"system", [](OfflineBackend& b) { b.failInitialize("no audio system"); },
         "no audio system"},
        {"no devices", [](OfflineBackend& b) { b.setDevices({}); }, "no output device"},
        {"device", [](OfflineBackend& b) { b.failOpen(0, "device busy"); }, "device busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto backend = std::make_unique<OfflineBackend>();
        // The failure is arranged before the move, because init runs on a backend the engine
        // already owns.
        c.arrange(*backend);
        AudioEngine engine(std::move(backend));
        AudioController audio(engine);
        try {
            engine.init();
            ADD_FAILURE() << "started";
        } catch (const AudioEngineError& error) {
            EXPECT_STREQ(error.what(), c.reason);
        }
        // A failed init leaves an object that can still be queried: commands throw, the handle
        // check answers false, and a load reports its error through the future instead of
        // throwing.
        EXPECT_FALSE(engine.isInitialized());
        EXPECT_THROW(engine.start(1, {}), AudioEngineError);
        EXPECT_THROW(engine.setGlobalVolume(0.5), AudioEngineError);
        EXPECT_FALSE(engine.isValidVoiceHandle(1));
        EXPECT_EQ(waitFor(audio.loadFile(QStringLiteral("/nowhere.mp3"))).error,
                  "engine not initialized");
    }
}

class EngineLifecycleTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The base SetUp must come first, as it creates the backend. The engine is therefore
        // already running when this list replaces the devices, and the list matters for later
        // queries and opens.
        backend().setDevices({{0, "Built-in", true}, {3, "USB interface", false}});
    }
};

TEST_F(EngineLifecycleTest, DeviceChangeKeepsEveryVoiceAndSetting) {
    const DecodedAudio ramp = rampSound(5000);
    const VoiceHandle voice =
        engine().start(adopt(ramp), VoiceStart{.volume = 0.5, .looping = true});
    engine().setGlobalVolume(0.5);
    // 1000 frames outlast the 221-frame declick glide, so both volumes are settled before the
    // switch.
    render(1000);
    EXPECT_EQ(engine().listPlaybackDevices().size(), 2u);

    engine().changeDevice(3);
    EXPECT_EQ(backend().openedDeviceId(), 3);
    EXPECT_TRUE(engine().isValidVoiceHandle(voice));
    const std::vector<float> out = render(10);
    // The next frame is number 1000, neither skipped nor repeated: 0.2002 * 0.5 voice volume * 0.5
    // global volume = 0.05005.
    EXPECT_FLOAT_EQ(out[0], ramp.samples[2 * 1000] * 0.25f);
}

TEST_F(EngineLifecycleTest, FailedDeviceChangeGoesBackToThePreviousDevice) {
    engine().start(adopt(rampSound(5000)), VoiceStart{.looping = true});
    // Only device 3 refuses to open, which leaves device 0 available for the way back.
    backend().failOpen(3, "device unplugged");
    EXPECT_THROW(engine().changeDevice(3), AudioEngineError);
    EXPECT_TRUE(engine().isStreamRunning());
    EXPECT_EQ(engine().currentDeviceId(), 0);
    EXPECT_GT(render(1)[0], 0.0f);
}

TEST_F(EngineLifecycleTest, DeadStreamIsLoggedOnceAndResumesWithItsVoicesWhenItReopens) {
    LogCapture log;
    const DecodedAudio ramp = rampSound(5000);
    const SoundHandle sound = adopt(ramp);
    const VoiceHandle keeps = engine().start(sound, VoiceStart{.looping = true});
    const VoiceHandle stopped = engine().start(sound, VoiceStart{.looping = true});
    render(1000);

    backend().breakStream("device removed");
    AudioController audio(engine());
    audio.checkStream();
    // The second check finds the same dead stream and must not add another line.
    audio.checkStream();
    EXPECT_EQ(log.lines(), QStringList{"[Audio] Output stream stopped: device removed"});
    EXPECT_FALSE(engine().isStreamRunning());

    // Without a stream, commands still take effect.
    engine().stop(stopped);
    engine().setVolume(keeps, 0.5);
    EXPECT_FALSE(engine().isValidVoiceHandle(stopped));
    EXPECT_TRUE(engine().isValidVoiceHandle(keeps));

    // The controller's watch reopens the stream on the same device once it may try again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Each poll runs the check again, since the stream comes back through it and not by
            // itself.
            audio.checkStream();
            return engine().isStreamRunning();
        },
        3 * kReopenMs));
    EXPECT_EQ(log.lines(), (QStringList{"[Audio] Output stream stopped: device removed",
                                        "[Audio] Output stream resumed on device 0"}));
    // Playback picks up where it stopped, and the volume change glides in from there.
    const std::vector<float> out = render(kDeclickFrames + 1);
    // One frame into the glide the volume is 1 - 0.5/221, about 0.9977. The stopped voice played
    // the same ramp, so if it had come back the sample would be far too loud.
    EXPECT_FLOAT_EQ(out[0], ramp.samples[2 * 1000] * (1.0f - 0.5f / kDeclickFrames));
    // Output frame 221 is ramp frame 1221, the first one after the glide: 1222/5000 * 0.5 =
    // 0.1222.
    EXPECT_FLOAT_EQ(out[2 * kDeclickFrames], ramp.samples[2 * (1000 + kDeclickFrames)] * 0.5f);
}

TEST_F(EngineLifecycleTest, UnderrunsAndARefusedRealtimeThreadAreLoggedOnceEach) {
    LogCapture log;
    AudioController audio(engine());
    audio.checkStream();
    EXPECT_TRUE(log.lines().isEmpty());

    backend().addUnderruns(2);
    backend().refuseScheduling("Operation not permitted");
    audio.checkStream();
    // The count is still 2 here, so this check logs nothing; the underrun added next raises the
    // total to 3 and earns a new line.
    audio.checkStream();
    backend().addUnderruns(1);
    audio.checkStream();
    EXPECT_EQ(
        log.lines(),
        (QStringList{
            "[Audio] The audio thread runs without real-time scheduling: Operation not permitted",
            "[Audio] Output underrun: 2 since the stream opened",
            "[Audio] Output underrun: 3 since the stream opened"}));

    // A new stream counts from nothing again.
    log.clear();
    // Changing the device opens a new stream, so the next underrun is reported as 1 and not as 4.
    engine().changeDevice(3);
    backend().addUnderruns(1);
    audio.checkStream();
    EXPECT_EQ(log.lines(), QStringList{"[Audio] Output underrun: 1 since the stream opened"});
}

TEST_F(EngineLifecycleTest, TheStreamAsksForTheBufferingItWasGiven) {
    EXPECT_EQ(backend().openedRequest().framesPerBuffer, kDefaultFramesPerBuffer);
    EXPECT_DOUBLE_EQ(backend().openedRequest().outputLatencySeconds, kDefaultOutputLatencySeconds);
    // The settings are changed while the engine is down, and the init that follows opens the
    // stream with them.
    engine().deinit();
    EngineSettings measured;
    measured.framesPerBuffer = 1024;
    measured.outputLatencySeconds = 0.05;
    engine().setStreamSettings(measured);
    engine().init();
    EXPECT_EQ(backend().openedRequest().framesPerBuffer, 1024U);
    EXPECT_DOUBLE_EQ(backend().openedRequest().outputLatencySeconds, 0.05);
}

TEST_F(EngineLifecycleTest, DeinitReleasesSoundsAndKeepsAttachedSources) {
    struct Counter : AudioSource {
        void renderAdd(const RenderBlock& block) noexcept override { frames += block.frames; }
        std::uint64_t frames = 0;
    } source;
    engine().attachSource(&source);
    const SoundHandle sound = adopt(rampSound(100));
    const VoiceHandle voice = engine().start(sound, VoiceStart{.looping = true});
    engine().deinit();
    EXPECT_FALSE(engine().isValidSound(sound));
    EXPECT_FALSE(engine().isValidVoiceHandle(voice));

    engine().init();
    render(64);
    // Nothing was rendered before deinit, so 64 frames prove the source stayed attached across the
    // restart.
    EXPECT_EQ(source.frames, 64u);
    // The source is a local and the fixture's engine outlives it, so it must be detached before
    // the test returns.
    engine().detachSource(&source);
}

TEST_F(EngineLifecycleTest, LoadFileFinishesOnTheUiThreadWithASoundOrAReason) {
    QTemporaryDir dir;
    const QString good = dir.filePath("pad.wav");
    // The file's 22050 Hz differs from the engine's rate, so this load also goes through rate
    // conversion.
    writeSoundFile(good, rampSound(4410).samples, 2, 22050, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    AudioController audio(engine());
    const SoundLoadResult loaded = waitFor(audio.loadFile(good));
    ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
    engine().start(loaded.sound, {});
    EXPECT_GT(render(1)[0], 0.0f);

    const SoundLoadResult missing = waitFor(audio.loadFile(dir.filePath("missing.mp3")));
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error.startsWith("cannot decode " + dir.filePath("missing.mp3")))
        << missing.error.toStdString();

    QFuture<SoundLoadResult> pending = audio.loadFile(good);
    // The event loop does not run between the load and this deinit, so the load completes against
    // an engine that is already down.
    engine().deinit();
    EXPECT_EQ(waitFor(pending).error, "engine shut down while loading");
}

TEST_F(EngineLifecycleTest, OfflineClockHearsWhatHasBeenRendered) {
    EXPECT_EQ(engine().sampleRate(), kRate);
    const std::uint64_t before = engine().heardFramePosition();
    // 300 frames in blocks of 7 leave a short last block of 6, which must be counted exactly too.
    render(300, 7);
    EXPECT_EQ(engine().heardFramePosition(), before + 300);
}

}  // namespace
}  // namespace velmora::test
