// How late the click generator's ticks reach the UI thread after their click reaches the
// listener. A stand-in audio thread calls renderAdd with 256-frame blocks paced by the real
// clock; the listener hears frame f at t0 + (f + L) / fs, L being the output latency. The UI
// thread runs a Qt event loop and stamps every tick it receives. Three set-ups:
//   continuous: the output clock reports exactly what is heard now (an interpolating engine)
//   stepped:    the output clock moves only when a callback runs (lags by up to one block)
//   busy UI:    continuous clock, UI thread also busy 4 ms out of every 16 (painting)
//
//   click_tick_latency [SECONDS_PER_SETUP]   (default 15)

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_source.h"
#include "audio/heard_timeline.h"
#include "audio/output_clock.h"
#include "services/click_generator.h"

namespace {

using velmora::ClickGenerator;
using velmora::OutputClock;
using velmora::RenderBlock;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kBlock = 256;
constexpr std::uint64_t kLatencyFrames = 3 * kBlock;  // two buffers queued plus the device's own
constexpr int kTempo = 480;                           // 6/8 at 240: the densest ticks

// The same output the stand-in audio thread produces, seen through two kinds of engine clock.
class PacedClock final : public OutputClock {
  public:
    PacedClock(Clock::time_point start, bool stepped) : m_start(start), m_stepped(stepped) {}

    std::uint64_t heardFramePosition() const noexcept override {
        const double frames =
            m_stepped ? static_cast<double>(m_renderedAtLastCallback.load())
                      : std::chrono::duration<double>(Clock::now() - m_start).count() * kRate;
        return frames > kLatencyFrames ? static_cast<std::uint64_t>(frames) - kLatencyFrames : 0;
    }
    std::uint32_t sampleRate() const noexcept override { return kRate; }

    // Audio thread, at the start of each callback: the first frame of the block being rendered.
    void callback(std::uint64_t firstFrame) noexcept { m_renderedAtLastCallback.store(firstFrame); }

  private:
    Clock::time_point m_start;
    bool m_stepped;
    std::atomic<std::uint64_t> m_renderedAtLastCallback{0};
};

QByteArray beep() {
    QFile file(QStringLiteral(":/assets/audio/beep.wav"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Stats {
    std::size_t count = 0;
    double min = 0, median = 0, p99 = 0, max = 0;
};

Stats summarise(std::vector<double> values) {
    Stats s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    s.count = values.size();
    s.min = values.front();
    s.median = values[values.size() / 2];
    s.p99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
    s.max = values.back();
    return s;
}

Stats runSetup(bool stepped, bool busyUi, double seconds) {
    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(50);
    PacedClock clock(start, stepped);
    velmora::HeardTimeline timeline{&clock};
    ClickGenerator generator;
    generator.setHeardTimeline(&timeline);
    generator.initialize(beep(), {}, kTempo, 1.0, true, 6, static_cast<int>(kRate));
    generator.play();  // before the first callback, so the run starts at frame 0

    std::vector<double> lateMs;
    QObject::connect(&generator, &ClickGenerator::tick, [&](int tick) {
        const Clock::time_point now = Clock::now();
        const auto frame = static_cast<double>(
            std::llround(static_cast<long double>(tick) * kRate * 60.0L / kTempo));
        const double heardAt = (frame + static_cast<double>(kLatencyFrames)) / kRate;
        lateMs.push_back((std::chrono::duration<double>(now - start).count() - heardAt) * 1000.0);
    });

    std::atomic<bool> running{true};
    std::thread audio([&] {
        std::vector<float> buffer(2 * kBlock);
        for (std::uint64_t block = 0; running.load(); ++block) {
            std::this_thread::sleep_until(
                start + std::chrono::nanoseconds(block * kBlock * 1'000'000'000ULL / kRate));
            std::fill(buffer.begin(), buffer.end(), 0.0F);
            clock.callback(block * kBlock);
            generator.renderAdd(RenderBlock{buffer.data(), kBlock, block * kBlock, kRate});
        }
    });

    QTimer painter;
    if (busyUi) {
        QObject::connect(&painter, &QTimer::timeout, [] {
            const Clock::time_point until = Clock::now() + std::chrono::milliseconds(4);
            while (Clock::now() < until) {
            }
        });
        painter.start(16);
    }
    QTimer::singleShot(static_cast<int>(seconds * 1000), QCoreApplication::instance(),
                       &QCoreApplication::quit);
    QCoreApplication::exec();
    running.store(false);
    audio.join();
    generator.setHeardTimeline(nullptr);
    return summarise(lateMs);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 15.0;
    std::printf(
        "tick delivery after the click is heard, ms (%d clicks/min, %u-frame blocks, "
        "%llu frames output latency, %.0f s per set-up)\n",
        kTempo, kBlock, static_cast<unsigned long long>(kLatencyFrames), seconds);
    std::printf("%-12s %7s %8s %8s %8s %8s\n", "set-up", "ticks", "min", "median", "p99", "max");
    struct Setup {
        const char* name;
        bool stepped;
        bool busy;
    };
    for (const Setup& s : {Setup{"continuous", false, false}, Setup{"stepped", true, false},
                           Setup{"busy UI", false, true}}) {
        const Stats st = runSetup(s.stepped, s.busy, seconds);
        std::printf("%-12s %7zu %8.2f %8.2f %8.2f %8.2f\n", s.name, st.count, st.min, st.median,
                    st.p99, st.max);
    }
    return 0;
}
