// The engine's heavy work, for instruction counts and timings:
//
//   engine_bench render --seconds S --voices N [--filters] [--block B]
//       renders S seconds offline with N looping voices of a generated 30 s stereo sound; with
//       --filters every voice carries the equaliser at the pad's LO CUT 0.75 gains and the
//       low-pass at the SOFT cut-off.
//   engine_bench decode FILE
//       decodes FILE into memory at its own rate and prints its frame count and sample rate.
//   engine_bench make-mp3 FILE [--seconds S] [--kbps K]
//       writes a constant-bit-rate MP3 of generated pad-like sound, to decode afterwards.
//   engine_bench gbench [Google Benchmark flags]
//       the same work as Google Benchmark cases.
//
// Under callgrind, `--toggle-collect='velmora::bench::renderOffline*'` (or
// `'velmora::decodeAudioFile*'`) counts only the measured work.
#include <sndfile.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "audio/sound_decoder.h"

#ifdef VELMORA_HAVE_GOOGLE_BENCHMARK
#include <benchmark/benchmark.h>
#endif

namespace velmora::bench {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kSoundSeconds = 30;
// What the pad player sets with LO CUT at 0.75 and SOFT on.
constexpr std::array<double, 8> kLowCutGains = {0.0, 0.5, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
constexpr double kSoftCutoffHz = 2500.0;

// A chord of slowly beating partials with a little noise: broadband like a pad, cheap to make
// (recursive oscillators, no sin() per sample).
DecodedAudio padLikeSound(std::uint32_t seconds) {
    const std::uint32_t frames = seconds * kRate;
    DecodedAudio audio;
    audio.sampleRate = kRate;
    audio.samples.assign(2 * static_cast<std::size_t>(frames), 0.0f);
    const std::array<double, 5> partials = {110.0, 164.8, 220.5, 329.0, 440.7};
    for (std::size_t p = 0; p < partials.size(); ++p) {
        const double w = 2.0 * std::numbers::pi * partials[p] / kRate;
        const double k = 2.0 * std::cos(w);
        double y1 = 0.0, y2 = -std::sin(w) * 0.12;
        for (std::uint32_t i = 0; i < frames; ++i) {
            const double y = k * y1 - y2;
            y2 = y1;
            y1 = y;
            audio.samples[2 * i] += static_cast<float>(y);
            audio.samples[2 * i + 1] += static_cast<float>(p % 2 ? -y : y);
        }
    }
    std::uint32_t noise = 22222;
    for (float& sample : audio.samples) {
        noise = noise * 1664525u + 1013904223u;
        sample += static_cast<float>(static_cast<std::int32_t>(noise) >> 8) * 1e-9f;
    }
    return audio;
}

struct Mix {
    std::unique_ptr<AudioEngine> engine;
    OfflineBackend* backend = nullptr;
};

Mix startMix(int voices, bool filters) {
    Mix mix;
    auto backend = std::make_unique<OfflineBackend>();
    mix.backend = backend.get();
    mix.engine = std::make_unique<AudioEngine>(std::move(backend));
    mix.engine->init();
    const SoundHandle sound = mix.engine->loadDecoded(padLikeSound(kSoundSeconds));
    if (filters) {
        mix.engine->attachFilter(sound, FilterType::equalizer);
        mix.engine->attachFilter(sound, FilterType::biquadResonant);
        for (int band = 0; band < 8; ++band)
            mix.engine->setFilterParameter(sound, FilterType::equalizer, band + 1, kLowCutGains[static_cast<std::size_t>(band)]);
        mix.engine->setFilterParameter(sound, FilterType::biquadResonant, filter_attribute::kBiquadFrequency, kSoftCutoffHz);
    }
    for (int v = 0; v < voices; ++v) mix.engine->play(sound, 1.0 / voices, 0.0, false, true);
    return mix;
}

// The measured work: nothing but the mixer pulling blocks.
[[gnu::noinline]] double renderOffline(OfflineBackend& backend, std::uint64_t frames, std::uint32_t block,
                                       std::vector<float>& buffer) {
    double sum = 0.0;
    for (std::uint64_t done = 0; done < frames; done += block) {
        const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(block, frames - done));
        backend.renderInto(buffer.data(), count);
        sum += buffer[0];
    }
    return sum;
}

void writeMp3(const QString& path, double seconds, int kbps) {
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = kRate;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error(sf_strerror(nullptr));
    int mode = SF_BITRATE_MODE_CONSTANT;
    sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    // libsndfile spreads the compression level over 320 (0.0) down to 32 kbps (1.0).
    double level = (320.0 - kbps) / 288.0;
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    const DecodedAudio sound = padLikeSound(kSoundSeconds);
    auto remaining = static_cast<sf_count_t>(seconds * kRate);
    while (remaining > 0) {
        const sf_count_t chunk = std::min<sf_count_t>(remaining, static_cast<sf_count_t>(sound.frames()));
        sf_writef_float(file, sound.samples.data(), chunk);
        remaining -= chunk;
    }
    sf_close(file);
}

int usage() {
    std::fprintf(stderr,
                 "usage: engine_bench render --seconds S --voices N [--filters] [--block B]\n"
                 "       engine_bench decode FILE\n"
                 "       engine_bench make-mp3 FILE [--seconds S] [--kbps K]\n"
                 "       engine_bench gbench [benchmark flags]\n");
    return 2;
}

double option(const QStringList& args, const QString& name, double fallback) {
    const qsizetype at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size()) return fallback;
    bool ok = false;
    const double value = args[at + 1].toDouble(&ok);
    return ok ? value : fallback;
}

int runRender(const QStringList& args) {
    const double seconds = option(args, "--seconds", -1);
    const int voices = static_cast<int>(option(args, "--voices", -1));
    const auto block = static_cast<std::uint32_t>(option(args, "--block", 256));
    if (seconds <= 0 || voices <= 0 || voices > static_cast<int>(Mixer::kMaxVoices) || block == 0) return usage();
    Mix mix = startMix(voices, args.contains("--filters"));
    std::vector<float> buffer(2 * static_cast<std::size_t>(block));
    const auto frames = static_cast<std::uint64_t>(std::llround(seconds * kRate));
    const double check = renderOffline(*mix.backend, frames, block, buffer);
    std::printf("rendered %llu frames with %d voices%s (check %.6f)\n", static_cast<unsigned long long>(frames), voices,
                args.contains("--filters") ? " and filters" : "", check);
    return 0;
}

int runDecode(const QStringList& args) {
    if (args.size() < 3) return usage();
    try {
        const DecodedAudio audio = decodeAudioFile(args[2], 0);
        std::printf("frames %llu rate %u\n", static_cast<unsigned long long>(audio.frames()), audio.sampleRate);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

int runMakeMp3(const QStringList& args) {
    if (args.size() < 3) return usage();
    writeMp3(args[2], option(args, "--seconds", 60), static_cast<int>(option(args, "--kbps", 192)));
    return 0;
}

#ifdef VELMORA_HAVE_GOOGLE_BENCHMARK
void mixCase(benchmark::State& state, bool filters) {
    const int voices = static_cast<int>(state.range(0));
    Mix mix = startMix(voices, filters);
    std::vector<float> buffer(2 * 256);
    for (auto _ : state) {
        // One second of audio per iteration.
        benchmark::DoNotOptimize(renderOffline(*mix.backend, kRate, 256, buffer));
    }
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Mix(benchmark::State& state) { mixCase(state, false); }
void BM_MixFiltered(benchmark::State& state) { mixCase(state, true); }
BENCHMARK(BM_Mix)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixFiltered)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_DecodeMp3(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("pad.mp3");
    writeMp3(path, static_cast<double>(state.range(0)), 192);
    for (auto _ : state) {
        const DecodedAudio audio = decodeAudioFile(path, 0);
        benchmark::DoNotOptimize(audio.samples.data());
    }
}
BENCHMARK(BM_DecodeMp3)->Arg(60)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 2) return velmora::bench::usage();
    const QString command = args[1];
    if (command == "render") return velmora::bench::runRender(args);
    if (command == "decode") return velmora::bench::runDecode(args);
    if (command == "make-mp3") return velmora::bench::runMakeMp3(args);
#ifdef VELMORA_HAVE_GOOGLE_BENCHMARK
    if (command == "gbench") {
        int benchArgc = argc - 1;
        benchmark::Initialize(&benchArgc, argv + 1);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
#endif
    return velmora::bench::usage();
}
