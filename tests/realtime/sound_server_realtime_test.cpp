// The sound server's stream thread watched for heap and lock use through a whole session of a
// private PulseAudio daemon: outputs loaded, the default moved (the stream reopened on it), an
// underrun that grows the buffering, while the UI thread looks at the stream every 20 ms as the
// controller does. Skips when no PulseAudio daemon can be started here.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <numbers>
#include <thread>

#include "audio/sound_server_backend.h"
#include "private_sound_server.h"
#include "realtime_guard.h"

namespace velmora::test {
namespace {

constexpr int kPollMs = 20;
constexpr auto kStall = std::chrono::milliseconds(400);

// A quiet sine, and on request one block that keeps the server waiting past its buffer.
class SineRenderer final : public AudioRenderer {
  public:
    void render(float* out, std::uint32_t frames, const RenderTiming&) noexcept override {
        constexpr double kStep = 2.0 * std::numbers::pi * 440.0 / kRate;
        for (std::uint32_t i = 0; i < frames; ++i) {
            const auto sample = static_cast<float>(0.1 * std::sin(m_phase));
            out[2 * i] = sample;
            out[2 * i + 1] = sample;
            m_phase = std::fmod(m_phase + kStep, 2.0 * std::numbers::pi);
        }
        if (stallNext.exchange(false)) std::this_thread::sleep_for(kStall);
        blocks.fetch_add(1);
    }
    std::atomic<bool> stallNext{false};
    std::atomic<std::uint64_t> blocks{0};

  private:
    double m_phase = 0.0;
};

TEST(SoundServerRealtimeTest, TheStreamThreadNeverLocksOrAllocatesAndTheUiNeverHoldsIt) {
    PrivateSoundServer server;
    if (!server.problem().isEmpty()) GTEST_SKIP() << server.problem().toStdString();
    ASSERT_TRUE(server.pactl({"load-module", "module-null-sink", "sink_name=stage"}));
    ASSERT_TRUE(server.pactl({"set-default-sink", "stage"}));
    ASSERT_TRUE(server.becomeTheSystemsServer());
    watchRealtimeSections();
    // libpulse asks the server for fresh timing from within pa_stream_write once the stream has
    // started or run dry, and that request allocates; bounded below, never once per block.
    ASSERT_TRUE(tolerateAllocationsFrom("pa_xmalloc"));
    ASSERT_TRUE(tolerateAllocationsFrom("pa_xmalloc0"));

    SoundServerBackend backend;
    try {
        backend.initialize();
    } catch (const AudioEngineError& error) {
        GTEST_SKIP() << error.what();
    }
    SineRenderer renderer;
    StreamRequest request;
    request.deviceId = SoundServerBackend::kFirstDeviceId;
    request.outputLatencySeconds = 0.05;
    request.latencyChosen = true;
    backend.openStream(request, renderer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer.blocks.load() > 20; }, kWaitMs));
    resetRealtimeReport();

    // The controller's looks, each inside the probe; a failure reopens as the engine does.
    std::vector<std::string> failures;
    std::size_t largestList = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        std::optional<std::string> failure;
        {
            const LockProbe probe;
            failure = backend.pollFailure();
            EXPECT_TRUE(backend.ready());
            backend.underrunCount();
            backend.takeSchedulingRefusal();
            largestList = std::max(largestList, backend.devices().size());
        }
        backend.takeBufferGrowth();
        if (!failure) return;
        failures.push_back(*failure);
        backend.closeStream();
        backend.openStream(request, renderer);
    });
    poll.start(kPollMs);

    const auto blocksGoOn = [&] {
        const std::uint64_t blocks = renderer.blocks.load();
        return QTest::qWaitFor([&] { return renderer.blocks.load() > blocks + 20; }, kWaitMs);
    };
    ASSERT_TRUE(blocksGoOn());
    ASSERT_TRUE(server.pactl({"load-module", "module-null-sink", "sink_name=booth"}));
    ASSERT_TRUE(server.pactl({"load-module", "module-null-sink", "sink_name=inears"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return largestList == 4; }, kWaitMs))
        << "default and three outputs listed, " << largestList << " seen";
    ASSERT_TRUE(blocksGoOn());
    ASSERT_TRUE(server.pactl({"set-default-sink", "booth"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.empty(); }, kWaitMs));
    EXPECT_EQ(failures.front(), "the system's default output changed");
    ASSERT_TRUE(blocksGoOn()) << "reopened on the new default";
    const double before = backend.bufferSeconds();
    renderer.stallNext.store(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.bufferSeconds() > before; }, kWaitMs))
        << "the underrun grew the buffering";
    ASSERT_TRUE(blocksGoOn());
    poll.stop();
    backend.closeStream();
    backend.terminate();

    const std::vector<RealtimeThreadReport> rows = realtimeThreadReports();
    const LockProbeReport polls = lockProbeReport();
    std::cout << threadTable("outputs, default, underrun", rows)
              << "UI thread's looks: " << polls.locks << " locks (" << polls.sharedLocks
              << " of a lock the stream thread takes), " << polls.allocations << " allocations"
              << std::endl;
    ASSERT_EQ(rows.size(), 1U) << realtimeReport().describe();
    EXPECT_EQ(rows[0].thread, "velmora-server");
    EXPECT_GT(rows[0].sections, 40U);
    EXPECT_LT(rows[0].libraryAllocations * 10, rows[0].sections);
    EXPECT_EQ(rows[0].locks, 0U);
    EXPECT_EQ(rows[0].allocations, 0U);
    EXPECT_EQ(rows[0].releases, 0U);
    EXPECT_EQ(polls.sharedLocks, 0U) << "the UI thread's looks made the stream thread wait";
    EXPECT_TRUE(realtimeReport().clean()) << realtimeReport().describe();
}

}  // namespace
}  // namespace velmora::test
