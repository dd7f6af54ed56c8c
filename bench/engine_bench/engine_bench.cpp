// The engine's heavy work, for instruction counts and timings:
//
//   engine_bench render --seconds S --voices N [--filters] [--fade] [--block B]
//       renders S seconds offline with N looping voices of a generated 30 s stereo sound; with
//       --filters every voice carries the equaliser at the pad's LO CUT 0.75 gains and the
//       low-pass at the SOFT cut-off; with --fade every voice fades out over an hour, so a fade
//       runs through the whole render.
//   engine_bench decode FILE [--rate R]
//       decodes FILE into memory at its own rate (or converted to R) and prints its frame count
//       and sample rate.
//   engine_bench decode-mpg123 FILE
//       decodes the MPEG file FILE with libmpg123 alone into one reused buffer: the decoder's
//       own cost, to compare `decode` with.
//   engine_bench figures [--valgrind PATH]
//       runs this program under callgrind and prints the engine's instruction counts: per
//       second of rendered audio (the difference of an 11 s and a 1 s render, so start-up
//       cancels) and for decoding a 60 s 192 kbit/s MP3 (less an idle run).
//   engine_bench idle
//       starts and ends, for the figures' baselines.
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
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "audio/sound_decoder.h"

#ifdef VELMORA_HAVE_GOOGLE_BENCHMARK
#include <benchmark/benchmark.h>
#endif
#ifdef VELMORA_HAVE_MPG123
#include <mpg123.h>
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

Mix startMix(int voices, bool filters, bool fade = false) {
    Mix mix;
    auto backend = std::make_unique<OfflineBackend>();
    mix.backend = backend.get();
    mix.engine = std::make_unique<AudioEngine>(std::move(backend));
    mix.engine->init();
    const SoundHandle sound =
        mix.engine->adoptDecoded(std::make_shared<const DecodedAudio>(padLikeSound(kSoundSeconds)));
    VoiceStart start{.volume = 1.0 / voices, .looping = true};
    if (filters) {
        start.filters.count = 2;
        FilterSettings& equalizer = start.filters.filters[0];
        equalizer = FilterSettings::defaults(FilterType::equalizer);
        for (std::size_t band = 0; band < kLowCutGains.size(); ++band)
            equalizer.values[filter_attribute::kFirstBand + band] =
                static_cast<float>(kLowCutGains[band]);
        FilterSettings& lowPass = start.filters.filters[1];
        lowPass = FilterSettings::defaults(FilterType::biquadResonant);
        lowPass.values[filter_attribute::kBiquadFrequency] = static_cast<float>(kSoftCutoffHz);
    }
    for (int v = 0; v < voices; ++v) {
        const VoiceHandle voice = mix.engine->start(sound, start);
        if (fade) mix.engine->fadeOutAndStop(voice, 3600.0);
    }
    return mix;
}

// The measured work: nothing but the mixer pulling blocks.
[[gnu::noinline]] double renderOffline(OfflineBackend& backend, std::uint64_t frames,
                                       std::uint32_t block, std::vector<float>& buffer) {
    double sum = 0.0;
    for (std::uint64_t done = 0; done < frames; done += block) {
        const auto count =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(block, frames - done));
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
        const sf_count_t chunk =
            std::min<sf_count_t>(remaining, static_cast<sf_count_t>(sound.frames()));
        sf_writef_float(file, sound.samples.data(), chunk);
        remaining -= chunk;
    }
    sf_close(file);
}

int usage() {
    std::fprintf(
        stderr,
        "usage: engine_bench render --seconds S --voices N [--filters] [--fade] [--block B]\n"
        "       engine_bench decode FILE [--rate R]\n"
        "       engine_bench decode-mpg123 FILE\n"
        "       engine_bench make-mp3 FILE [--seconds S] [--kbps K]\n"
        "       engine_bench figures [--valgrind PATH]\n"
        "       engine_bench idle\n"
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
    if (seconds <= 0 || voices <= 0 || voices > static_cast<int>(Mixer::kMaxVoices) || block == 0)
        return usage();
    Mix mix = startMix(voices, args.contains("--filters"), args.contains("--fade"));
    std::vector<float> buffer(2 * static_cast<std::size_t>(block));
    const auto frames = static_cast<std::uint64_t>(std::llround(seconds * kRate));
    const double check = renderOffline(*mix.backend, frames, block, buffer);
    std::printf("rendered %llu frames with %d voices%s (check %.6f)\n",
                static_cast<unsigned long long>(frames), voices,
                args.contains("--filters") ? " and filters" : "", check);
    return 0;
}

int runDecode(const QStringList& args) {
    if (args.size() < 3) return usage();
    try {
        const auto rate = static_cast<std::uint32_t>(option(args, "--rate", 0));
        const DecodedAudio audio = decodeAudioFile(QFile::encodeName(args[2]).toStdString(), rate);
        std::printf("frames %llu rate %u\n", static_cast<unsigned long long>(audio.frames()),
                    audio.sampleRate);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

#ifdef VELMORA_HAVE_MPG123
int runDecodeMpg123(const QStringList& args) {
    if (args.size() < 3) return usage();
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, decltype(&mpg123_delete)> decoder(mpg123_new(nullptr, &error),
                                                                     &mpg123_delete);
    if (!decoder) return 1;
    mpg123_param(decoder.get(), MPG123_FLAGS, MPG123_FORCE_FLOAT, 0.0);
    if (mpg123_open(decoder.get(), QFile::encodeName(args[2]).constData()) != MPG123_OK) return 1;
    std::vector<unsigned char> buffer(std::size_t{1} << 19);
    std::size_t total = 0;
    for (;;) {
        std::size_t done = 0;
        error = mpg123_read(decoder.get(), buffer.data(), buffer.size(), &done);
        total += done;
        if (error != MPG123_OK && error != MPG123_NEW_FORMAT) break;
    }
    std::printf("bytes %zu\n", total);
    return error == MPG123_DONE ? 0 : 1;
}
#endif

// Instructions the whole program executes for `arguments`, counted by callgrind.
std::optional<double> instructions(const QString& valgrind, const QStringList& arguments) {
    QTemporaryDir dir;
    const QString output = dir.filePath("callgrind.out");
    QProcess process;
    process.start(valgrind, QStringList{"--tool=callgrind", "--callgrind-out-file=" + output,
                                        QCoreApplication::applicationFilePath()} +
                                arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith("summary:") || line.startsWith("totals:"))
            return line.split(' ').value(1).toDouble();
    }
    return std::nullopt;
}

int runFigures(const QStringList& args) {
    const QString valgrind =
        args.indexOf("--valgrind") > 0 ? args.value(args.indexOf("--valgrind") + 1) : "valgrind";
    bool ok = true;
    const auto perSecond = [&](const char* name, const QStringList& options) {
        const auto shortRun =
            instructions(valgrind, QStringList{"render", "--seconds", "1"} + options);
        const auto longRun =
            instructions(valgrind, QStringList{"render", "--seconds", "11"} + options);
        if (!shortRun || !longRun) {
            ok = false;
            std::printf("%-34s failed\n", name);
            return;
        }
        std::printf("%-34s %6.2f M instructions per second of audio\n", name,
                    (*longRun - *shortRun) / 10.0 / 1e6);
    };
    perSecond("2 voices, low cut and soft", {"--voices", "2", "--filters"});
    perSecond("2 voices", {"--voices", "2"});
    perSecond("2 voices fading", {"--voices", "2", "--fade"});

    QTemporaryDir dir;
    const QString mp3 = dir.filePath("pad.mp3");
    writeMp3(mp3, 60, 192);
    const auto idle = instructions(valgrind, {"idle"});
    const auto decode = instructions(valgrind, {"decode", mp3});
    const auto resample = instructions(valgrind, {"decode", mp3, "--rate", "48000"});
    if (!idle || !decode || !resample) {
        std::printf("decoding failed\n");
        return 1;
    }
    std::printf("%-34s %6.1f M instructions\n", "60 s MP3 decoded", (*decode - *idle) / 1e6);
    std::printf("%-34s %6.1f M instructions\n", "60 s MP3 decoded and converted",
                (*resample - *idle) / 1e6);
#ifdef VELMORA_HAVE_MPG123
    if (const auto own = instructions(valgrind, {"decode-mpg123", mp3})) {
        std::printf("%-34s %6.1f M instructions (decoded / this: %.3f)\n",
                    "60 s MP3 by libmpg123 alone", (*own - *idle) / 1e6,
                    (*decode - *idle) / (*own - *idle));
    } else {
        ok = false;
    }
#endif
    return ok ? 0 : 1;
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

void BM_Mix(benchmark::State& state) {
    mixCase(state, false);
}
void BM_MixFiltered(benchmark::State& state) {
    mixCase(state, true);
}
BENCHMARK(BM_Mix)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixFiltered)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_DecodeMp3(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("pad.mp3");
    writeMp3(path, static_cast<double>(state.range(0)), 192);
    for (auto _ : state) {
        const DecodedAudio audio = decodeAudioFile(QFile::encodeName(path).toStdString(), 0);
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
    if (command == "figures") return velmora::bench::runFigures(args);
    if (command == "idle") return 0;
#ifdef VELMORA_HAVE_MPG123
    if (command == "decode-mpg123") return velmora::bench::runDecodeMpg123(args);
#endif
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
