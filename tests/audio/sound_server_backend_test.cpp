// The sound server reached natively: a private PulseAudio daemon whose four-channel sink has each
// map an interface may come with, and a stream whose buffering grows when it runs dry. Skips
// when no PulseAudio daemon can be started here.
#include "audio/sound_server_backend.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include "audio/audio_source.h"
#include "audio/system_audio_backend.h"
#include "click_generator_fixtures.h"
#include "private_sound_server.h"
#include "services/click_generator.h"

namespace velmora::test {
namespace {

// Pad on outputs 1+2, then the click on 3+4, each recorded alone with remixing off: each reaches
// its own two channels and the others stay exactly silent, whatever the sink's map calls them.
TEST(SoundServerBackendTest, FourChannelSinksOfEveryMapCarryEachPairOnItsOwnChannels) {
    PrivateSoundServer server;
    if (!server.problem().isEmpty()) GTEST_SKIP() << server.problem().toStdString();
    ASSERT_TRUE(server.becomeTheSystemsServer());
    const char* maps[] = {"front-left,front-right,rear-left,rear-right", nullptr,
                          "aux0,aux1,aux2,aux3"};
    for (const char* map : maps) {
        SCOPED_TRACE(map ? map : "the server's own map for four channels");
        QStringList arguments{"load-module", "module-null-sink", "sink_name=stage",
                              "channels=4",  "format=float32le", "rate=44100"};
        if (map) arguments << QStringLiteral("channel_map=%1").arg(QLatin1String(map));
        const auto module = server.pactl(arguments);
        ASSERT_TRUE(module) << "no null sink";
        ASSERT_TRUE(server.pactl({"set-default-sink", "stage"}));
        if (!map)
            std::cout << "sinks: " << server.pactl({"list", "short", "sinks"})->toStdString()
                      << std::endl;

        AudioEngine engine(std::make_unique<SystemAudioBackend>());
        AudioController audio(engine);
        if (const std::string problem = openOutput(engine); !problem.empty())
            GTEST_SKIP() << problem;
        EXPECT_EQ(engine.currentDeviceId(), SoundServerBackend::kFirstDeviceId) << "natively";
        ASSERT_EQ(engine.outputChannelCount(), 4);

        SinePad sine(audio);
        sine.pad.setOutputCount(4);
        sine.pad.setChannel(OutputChannel::both);
        QFuture<void> started = sine.play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.isFinished(); }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.streamsOnStage() == 1; }, kWaitMs));
        QTest::qWait(400);
        const ChannelLevels pad = levels(server.recordStage(4, 1500, "aux0,aux1,aux2,aux3"), 4);
        printLevels("pad on 1+2", pad);
        sine.pad.stopCurrent();
        QTest::qWait(600);

        ClickGenerator click;
        click.setHeardTimeline(&engine.heardTimeline());
        engine.attachSource(&click);
        click.initialize(floatWav(kMainSound, kRate), {}, 240, 1.0, true, 4, kRate);
        click.setRoute(0.0, 1);
        click.play();
        QTest::qWait(400);
        const ChannelLevels clicks = levels(server.recordStage(4, 1500, "aux0,aux1,aux2,aux3"), 4);
        printLevels("click on 3+4", clicks);

        expectEachPairApart(pad, clicks);

        sine.pad.dispose();
        engine.detachSource(&click);
        click.setHeardTimeline(nullptr);
        engine.deinit();
        ASSERT_TRUE(server.pactl({"unload-module", *module}));
    }
}

// Loading an output sends the program several notices at once (the new output, its changes, the
// new default); each answer lists every output, and the list shows each once.
TEST(SoundServerBackendTest, EachOutputIsListedOnceAfterABurstOfChanges) {
    PrivateSoundServer server;
    if (!server.problem().isEmpty()) GTEST_SKIP() << server.problem().toStdString();
    ASSERT_TRUE(server.pactl({"load-module", "module-null-sink", "sink_name=stage"}));
    ASSERT_TRUE(server.becomeTheSystemsServer());
    SoundServerBackend backend;
    try {
        backend.initialize();
    } catch (const AudioEngineError& error) {
        GTEST_SKIP() << error.what();
    }
    const QStringList names{"monitors", "booth", "inears"};
    QStringList burst;
    for (const QString& name : names)
        burst << "load-module module-null-sink sink_name=" + name +
                     " sink_properties=device.description=" + name;
    burst << "set-default-sink inears";
    if (!server.runAtOnce(burst)) GTEST_SKIP() << "no command line to the server";
    // Every output there (and the default following the last), then a while for late answers.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto listed = backend.devices();
            return std::any_of(listed.begin(), listed.end(), [](const PlaybackDevice& device) {
                return device.name == "inears";
            });
        },
        kWaitMs));
    QTest::qWait(500);
    const std::vector<PlaybackDevice> listed = backend.devices();
    std::set<int> ids;
    std::multiset<std::string> shown;
    for (const PlaybackDevice& device : listed) {
        EXPECT_TRUE(ids.insert(device.id).second) << "id " << device.id << " twice";
        shown.insert(device.name);
    }
    for (const QString& name : names)
        EXPECT_EQ(shown.count(name.toStdString()), 1U) << name.toStdString();
    EXPECT_EQ(shown.count("default"), 1U);
    EXPECT_EQ(listed.size(), 5U) << "default, stage and the three loaded";
    backend.terminate();
}

// Silence, except that now and then it keeps the server waiting far longer than its buffer.
class StallingRenderer : public AudioRenderer {
  public:
    void render(float* out, std::uint32_t frames, const RenderTiming& timing) noexcept override {
        std::fill(out, out + 2 * frames, 0.0F);
        lastDelay.store(timing.outputDelaySeconds);
        if (stallNext.exchange(false)) std::this_thread::sleep_for(std::chrono::milliseconds(600));
        blocks.fetch_add(1);
    }
    std::atomic<bool> stallNext{false};
    std::atomic<std::uint64_t> blocks{0};
    std::atomic<double> lastDelay{0.0};
};

// Each time the stream runs dry its buffering doubles, the sound going on, up to the ceiling;
// the delay every block reports follows at once.
TEST(SoundServerBackendTest, AnUnderrunGrowsTheBufferingWithoutStoppingTheStream) {
    PrivateSoundServer server;
    if (!server.problem().isEmpty()) GTEST_SKIP() << server.problem().toStdString();
    ASSERT_TRUE(server.pactl({"load-module", "module-null-sink", "sink_name=stage"}));
    ASSERT_TRUE(server.pactl({"set-default-sink", "stage"}));
    ASSERT_TRUE(server.becomeTheSystemsServer());

    SoundServerBackend backend;
    try {
        backend.initialize();
    } catch (const AudioEngineError& error) {
        GTEST_SKIP() << error.what();
    }
    StallingRenderer renderer;
    StreamRequest request;
    request.deviceId = backend.defaultDeviceId();
    request.outputLatencySeconds = 0.05;
    request.latencyChosen = true;
    backend.openStream(request, renderer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer.blocks.load() > 20; }, kWaitMs));

    // A busy machine may make it run dry on its own as well: that only hurries the steps.
    std::vector<double> grown;
    while (backend.bufferSeconds() < SoundServerBackend::kMaxBufferSeconds) {
        const double before = backend.bufferSeconds();
        renderer.stallNext.store(true);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                while (const auto buffer = backend.takeBufferGrowth()) grown.push_back(*buffer);
                return backend.bufferSeconds() > before;
            },
            kWaitMs))
            << "the buffering did not grow from " << before;
        const std::uint64_t blocks = renderer.blocks.load();
        ASSERT_TRUE(QTest::qWaitFor([&] { return renderer.blocks.load() > blocks + 10; }, kWaitMs))
            << "the stream went on";
        EXPECT_FALSE(backend.pollFailure());
    }
    while (const auto buffer = backend.takeBufferGrowth()) grown.push_back(*buffer);
    ASSERT_FALSE(grown.empty());
    EXPECT_EQ(grown.back(), SoundServerBackend::kMaxBufferSeconds) << "told up to the ceiling";
    for (const double buffer : grown) {
        const bool step = buffer == 0.1 || buffer == 0.2 || buffer == 0.25;
        EXPECT_TRUE(step) << buffer << ": doubling from 50 ms, then the ceiling";
    }
    EXPECT_GE(backend.underrunCount(), 1U);
    EXPECT_DOUBLE_EQ(backend.bufferSeconds(), SoundServerBackend::kMaxBufferSeconds);
    // Far above the 50 ms it started with: the delay reported follows the deeper buffer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return renderer.lastDelay.load() > 0.15; }, kWaitMs))
        << renderer.lastDelay.load();
    renderer.stallNext.store(true);
    QTest::qWait(1500);
    EXPECT_FALSE(backend.takeBufferGrowth()) << "never beyond the ceiling";
    backend.closeStream();
    backend.terminate();
}

// Holds the audio thread once, far longer than the output's buffering, as a stalled machine does.
class StallingSource : public AudioSource {
  public:
    void renderAdd(const RenderBlock&) noexcept override {
        if (stallNext.exchange(false)) std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    std::atomic<bool> stallNext{false};
};

double median(std::vector<double> values) {
    if (values.empty()) return std::nan("");
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The beat lamp follows the click the listener hears, before and after the buffering grew: each
// tick is set against the click's onset in one continuous recording of the output (the
// recorder's own delay is the same for both), and the two offsets agree although the output
// now holds 100 ms more.
TEST(SoundServerBackendTest, TicksStayWithTheHeardClickAfterTheBufferingGrew) {
    PrivateSoundServer server;
    if (!server.problem().isEmpty()) GTEST_SKIP() << server.problem().toStdString();
    ASSERT_TRUE(server.pactl(
        {"load-module", "module-null-sink", "sink_name=stage", "format=float32le", "rate=44100"}));
    ASSERT_TRUE(server.pactl({"set-default-sink", "stage"}));
    ASSERT_TRUE(server.becomeTheSystemsServer());

    AudioEngine engine(std::make_unique<SystemAudioBackend>());
    if (const std::string problem = openOutput(engine); !problem.empty()) GTEST_SKIP() << problem;
    ASSERT_EQ(engine.currentDeviceId(), SoundServerBackend::kFirstDeviceId);
    StallingSource stall;
    engine.attachSource(&stall);
    std::vector<std::uint64_t> grownTo;
    QTimer health;
    QObject::connect(&health, &QTimer::timeout, [&] {
        engine.checkStream();
        EngineEvent event;
        while (engine.takeEvent(event))
            if (event.kind == EngineEvent::Kind::bufferGrown) grownTo.push_back(event.count);
    });
    health.start(50);

    constexpr int kTempo = 120;
    ClickGenerator click;
    click.setHeardTimeline(&engine.heardTimeline());
    engine.attachSource(&click);
    click.initialize(floatWav(kMainSound, kRate), {}, kTempo, 1.0, true, 4, kRate);
    click.setRoute(0.0, 0);
    std::vector<std::chrono::steady_clock::time_point> ticks;
    QObject::connect(&click, &ClickGenerator::tick,
                     [&](int) { ticks.push_back(std::chrono::steady_clock::now()); });
    click.play();
    QTest::qWait(500);
    const auto stallAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(6000);
    QTimer::singleShot(6000, [&] { stall.stallNext.store(true); });
    std::chrono::steady_clock::time_point recordingStart;
    const std::vector<float> recording =
        server.recordStage(2, 12000, "front-left,front-right", &recordingStart);
    health.stop();
    engine.detachSource(&click);
    engine.detachSource(&stall);
    click.setHeardTimeline(nullptr);
    engine.deinit();
    ASSERT_FALSE(recording.empty());
    ASSERT_FALSE(grownTo.empty()) << "the stall made the output run dry";
    std::cout << "buffering grown to " << grownTo.front() << " ms" << std::endl;

    // Onsets: a sample above half the click's first after at least a tenth of a second of quiet.
    std::vector<double> onsets;  // seconds from the recording's first frame
    std::size_t quiet = 0;
    for (std::size_t frame = 0; frame < recording.size() / 2; ++frame) {
        const float sample = std::abs(recording[2 * frame]);
        if (sample > 0.2F && quiet > kRate / 10) onsets.push_back(double(frame) / kRate);
        quiet = sample > 0.01F ? 0 : quiet + 1;
    }
    const auto seconds = [&](std::chrono::steady_clock::time_point when) {
        return std::chrono::duration<double>(when - recordingStart).count();
    };
    const double stallSecond = seconds(stallAt);
    std::vector<double> before;
    std::vector<double> after;
    for (const auto& tick : ticks) {
        const double at = seconds(tick);
        if (at < 0.5) continue;
        const auto nearest = std::min_element(
            onsets.begin(), onsets.end(),
            [&](double a, double b) { return std::abs(a - at) < std::abs(b - at); });
        if (nearest == onsets.end()) continue;
        const double offsetMs = 1000.0 * (at - *nearest);
        if (at < stallSecond - 0.5) before.push_back(offsetMs);
        if (at > stallSecond + 2.0) after.push_back(offsetMs);
    }
    ASSERT_GE(before.size(), 5U);
    ASSERT_GE(after.size(), 5U);
    const double medianBefore = median(before);
    const double medianAfter = median(after);
    std::cout << "tick minus heard click (recorder's delay included): median " << medianBefore
              << " ms over " << before.size() << " clicks before, " << medianAfter << " ms over "
              << after.size() << " after" << std::endl;
    // A lamp that kept the old delay would now light 100 ms before its click. On a loaded
    // machine the two medians were seen 22 ms apart (the UI thread's timers wake late, and the
    // server's latency answer moves with the load): the line sits at less than half the growth.
    EXPECT_NEAR(medianAfter, medianBefore, 40.0);
    EXPECT_LT(std::abs(medianBefore), 60.0) << "ticks near their clicks at all";
}

}  // namespace
}  // namespace velmora::test
