// Onset accuracy of the click generator: renders long runs offline in blocks of random size
// (1 to 1024 frames), finds every click in the output and compares its first frame with the
// ideal position worked out independently in long double. Prints one line per run and exits
// non-zero if any click is off by even one frame or missing.
//
//   click_onsets [--quick]     (--quick: 500 clicks per run and a minute instead of an hour)

#include <QCoreApplication>
#include <QFile>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "audio/audio_source.h"
#include "audio/click_sound_decoder.h"
#include "services/click_generator.h"

namespace {

using velmora::ClickGenerator;
using velmora::ClickSoundDecoder;
using velmora::RenderBlock;

constexpr std::uint32_t kRate = 44100;
constexpr int kBeatsPerBar = 4;
constexpr std::uint32_t kMaxBlock = 1024;
// A click starts after at least this many silent frames; the shipped sounds hold no silent
// stretch this long, and clicks are further apart at every tempo measured here.
constexpr std::uint64_t kSilentGap = 1000;

// From click `firstClick` on, the generator runs at `tempo`.
struct Segment {
    int firstClick;
    int tempo;
};

struct Run {
    std::string name;
    std::vector<Segment> segments;
    int clicks;
};

QByteArray asset(const char* name) {
    QFile file(QStringLiteral(":/assets/audio/%1.wav").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::uint64_t leadingSilence(const QByteArray& wav) {
    const std::vector<float> samples = ClickSoundDecoder::decode(wav.toStdString(), kRate).samples;
    std::uint64_t n = 0;
    while (n < samples.size() && samples[n] == 0.0F) ++n;
    return n;
}

// Ideal first frame of every click: the first segment counts from frame 0; each later one
// counts from the ideal frame of the click before it.
std::vector<std::uint64_t> idealOnsets(const Run& run) {
    std::vector<std::uint64_t> ideal(static_cast<std::size_t>(run.clicks));
    std::size_t segment = 0;
    std::uint64_t anchor = 0;
    int anchorClick = 0;
    for (int k = 0; k < run.clicks; ++k) {
        if (segment + 1 < run.segments.size() && run.segments[segment + 1].firstClick == k) {
            ++segment;
            anchor = ideal[static_cast<std::size_t>(k - 1)];
            anchorClick = k - 1;
        }
        const long double exact =
            static_cast<long double>(k - anchorClick) * kRate * 60.0L / run.segments[segment].tempo;
        ideal[static_cast<std::size_t>(k)] =
            anchor + static_cast<std::uint64_t>(std::llround(exact));
    }
    return ideal;
}

struct Result {
    int found = 0;
    std::int64_t maxAbsError = 0;
    double meanAbsError = 0.0;
    std::int64_t lastError = 0;
    double seconds = 0.0;
    double renderSeconds = 0.0;
};

Result measure(const Run& run, std::mt19937& random) {
    const QByteArray beep = asset("beep");
    const QByteArray deep = asset("deep");
    const std::uint64_t beepLead = leadingSilence(beep);
    const std::uint64_t deepLead = leadingSilence(deep);
    const std::vector<std::uint64_t> ideal = idealOnsets(run);

    ClickGenerator generator;
    int clicksRendered = 0;
    std::size_t nextSegment = 1;
    QObject::connect(&generator, &ClickGenerator::tick, [&](int tick) {
        clicksRendered = tick + 1;
        if (clicksRendered == run.clicks) generator.stop();
        if (nextSegment < run.segments.size() &&
            run.segments[nextSegment].firstClick == clicksRendered) {
            generator.setTempo(run.segments[nextSegment].tempo);
            ++nextSegment;
        }
    });
    generator.initialize(beep, deep, run.segments.front().tempo, 1.0, true, kBeatsPerBar,
                         static_cast<int>(kRate));
    generator.play();

    Result result;
    std::uniform_int_distribution<std::uint32_t> blockSize(1, kMaxBlock);
    std::vector<float> buffer(2 * kMaxBlock);
    std::uint64_t position = 0;
    std::uint64_t silentRun = kSilentGap;
    std::uint64_t sumAbs = 0;
    const std::uint64_t end = ideal.back() + kRate;
    std::chrono::duration<double> renderTime{0};
    while (position < end) {
        const std::uint32_t frames = blockSize(random);
        std::fill_n(buffer.begin(), 2 * frames, 0.0F);
        const auto before = std::chrono::steady_clock::now();
        generator.renderAdd(RenderBlock{buffer.data(), frames, position, kRate});
        renderTime += std::chrono::steady_clock::now() - before;
        generator.deliverHeardTicks();
        for (std::uint32_t i = 0; i < frames; ++i) {
            const bool silent = buffer[2 * i] == 0.0F && buffer[2 * i + 1] == 0.0F;
            if (!silent && silentRun >= kSilentGap) {
                const auto k = static_cast<std::size_t>(result.found);
                const std::uint64_t lead = k % kBeatsPerBar == 0 ? deepLead : beepLead;
                const std::uint64_t onset = position + i - lead;
                const std::int64_t error =
                    k < ideal.size() ? static_cast<std::int64_t>(onset - ideal[k]) : 1 << 30;
                result.maxAbsError = std::max(result.maxAbsError, std::abs(error));
                sumAbs += static_cast<std::uint64_t>(std::abs(error));
                result.lastError = error;
                ++result.found;
            }
            silentRun = silent ? silentRun + 1 : 0;
        }
        position += frames;
    }
    result.meanAbsError = result.found > 0 ? static_cast<double>(sumAbs) / result.found : 0.0;
    result.seconds = static_cast<double>(position) / kRate;
    result.renderSeconds = renderTime.count();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int clicks = quick ? 500 : 10'000;

    std::vector<Run> runs;
    for (int tempo : {40, 97, 120, 173, 240, 480})
        runs.push_back({std::to_string(tempo) + " per minute", {{0, tempo}}, clicks});
    // A change every 37 clicks through tempos whose intervals are not whole frames.
    Run changes{"tempo changes every 37 clicks", {}, clicks};
    const int cycle[] = {120, 97, 173, 40, 240, 133, 61, 199, 480, 71};
    for (int k = 0, i = 0; k < clicks; k += 37, ++i) changes.segments.push_back({k, cycle[i % 10]});
    runs.push_back(changes);
    // An hour at 130, where a whole-frame interval would drift by 0.846 frames per click.
    const int hourClicks = (quick ? 1 : 60) * 130;
    runs.push_back({quick ? "a minute at 130" : "an hour at 130", {{0, 130}}, hourClicks});

    std::mt19937 random(20240611);
    std::printf("%-32s %8s %8s %10s %10s %10s %12s %14s\n", "run", "clicks", "found", "max|err|",
                "mean|err|", "last err", "audio (s)", "render (ms)");
    bool exact = true;
    for (const Run& run : runs) {
        const Result r = measure(run, random);
        std::printf("%-32s %8d %8d %10lld %10.3f %10lld %12.1f %14.1f\n", run.name.c_str(),
                    run.clicks, r.found, static_cast<long long>(r.maxAbsError), r.meanAbsError,
                    static_cast<long long>(r.lastError), r.seconds, r.renderSeconds * 1000.0);
        exact = exact && r.found == run.clicks && r.maxAbsError == 0;
    }
    const double truncatedDriftMs =
        hourClicks * (kRate * 60.0 / 130 - std::floor(kRate * 60.0 / 130)) / kRate * 1000.0;
    std::printf(
        "errors in frames at %u Hz; for comparison, a whole-frame interval would be "
        "%.1f ms late after the last click of the 130 run\n",
        kRate, truncatedDriftMs);
    return exact ? 0 : 1;
}
