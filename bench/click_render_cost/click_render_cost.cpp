// CPU cost of the click inside the audio callback: one renderAdd per block while the click
// plays (or is stopped), per block size. A 256-frame block lasts 5.8 ms at 44.1 kHz.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <vector>

#include "audio/audio_source.h"
#include "services/click_generator.h"

namespace {

using velmora::ClickGenerator;
using velmora::RenderBlock;

constexpr std::uint32_t kRate = 44100;

QByteArray asset(const char* name) {
    QFile file(QStringLiteral(":/assets/audio/%1.wav").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void renderBlocks(benchmark::State& state, bool playing) {
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    ClickGenerator generator;
    // 6/8 at 240: a click every 125 ms, so a share of blocks carries a sounding click.
    generator.initialize(asset("beep"), asset("deep"), 480, 1.0, true, 6, kRate);
    if (playing) generator.play();
    std::vector<float> buffer(2 * frames);
    std::uint64_t position = 0;
    for (auto _ : state) {
        generator.renderAdd(RenderBlock{buffer.data(), frames, position, kRate});
        benchmark::DoNotOptimize(buffer.data());
        position += frames;
        // Ticks pile up otherwise; the UI thread empties them in the program.
        if ((position / frames) % 64 == 0) {
            state.PauseTiming();
            generator.deliverHeardTicks();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

void BM_ClickPlaying(benchmark::State& state) {
    renderBlocks(state, true);
}
void BM_ClickStopped(benchmark::State& state) {
    renderBlocks(state, false);
}

BENCHMARK(BM_ClickPlaying)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(BM_ClickStopped)->Arg(256);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
