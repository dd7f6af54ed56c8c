// Renders the metronome's click generator offline into a stereo 32-bit float WAV at 44.1 kHz,
// block by block as the output callback would, so its timing and sound can be checked outside
// the program.
//
//   click_render --bpm B [--beats-per-bar N] [--accent] [--sound beep|click] [--pan P]
//                --clicks K --out FILE [--tempo-change AT_CLICK:BPM ...]
//
// B is the tempo the generator clicks at (the metronome doubles its shown tempo in 6/8). A tempo
// change AT_CLICK:BPM makes click AT_CLICK the first one at the new tempo: it comes one new
// interval after the click before it.

#include <sndfile.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "audio/audio_source.h"
#include "services/click_generator.h"

namespace {

using velmora::ClickGenerator;
using velmora::RenderBlock;

constexpr std::uint32_t kRate = 44100;
// Shorter than any click interval (1000 per minute is 2646 frames), so each block holds at most
// one click and a command issued after a click's block reaches the generator before the next.
constexpr std::uint32_t kBlockFrames = 64;
// Silence after the last click, long enough for every shipped sound to ring out.
constexpr std::uint32_t kTailFrames = kRate / 4;

struct Options {
    int bpm = 0;
    int beatsPerBar = 4;
    bool accent = false;
    QString sound = QStringLiteral("beep");
    double pan = 0.0;
    int clicks = 0;
    QString out;
    std::map<int, int> tempoChanges;  // first click at the new tempo -> tempo
};

int usage(const char* problem) {
    std::fprintf(
        stderr,
        "click_render: %s\n"
        "usage: click_render --bpm B [--beats-per-bar N] [--accent] [--sound beep|click]\n"
        "                    [--pan P] --clicks K --out FILE [--tempo-change AT:BPM ...]\n",
        problem);
    return 2;
}

std::optional<int> toInt(const QString& text, int min, int max) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < min || value > max) return std::nullopt;
    return value;
}

// Returns an error text, or nothing when the options are complete and valid.
std::optional<const char*> parse(const QStringList& args, Options& o) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& flag = args[i];
        if (flag == QLatin1String("--accent")) {
            o.accent = true;
            continue;
        }
        if (i + 1 >= args.size()) return "missing value after an option";
        const QString value = args[++i];
        if (flag == QLatin1String("--bpm")) {
            const auto v = toInt(value, ClickGenerator::kMinTempo, ClickGenerator::kMaxTempo);
            if (!v) return "--bpm must be a whole number from 1 to 1000";
            o.bpm = *v;
        } else if (flag == QLatin1String("--beats-per-bar")) {
            const auto v = toInt(value, 1, 64);
            if (!v) return "--beats-per-bar must be a whole number from 1 to 64";
            o.beatsPerBar = *v;
        } else if (flag == QLatin1String("--sound")) {
            if (value != QLatin1String("beep") && value != QLatin1String("click"))
                return "--sound must be beep or click";
            o.sound = value;
        } else if (flag == QLatin1String("--pan")) {
            bool ok = false;
            o.pan = value.toDouble(&ok);
            if (!ok || o.pan < -1.0 || o.pan > 1.0) return "--pan must be a number from -1 to 1";
        } else if (flag == QLatin1String("--clicks")) {
            const auto v = toInt(value, 1, 10'000'000);
            if (!v) return "--clicks must be a whole number from 1 to 10000000";
            o.clicks = *v;
        } else if (flag == QLatin1String("--out")) {
            o.out = value;
        } else if (flag == QLatin1String("--tempo-change")) {
            const QStringList parts = value.split(QLatin1Char(':'));
            const auto at = parts.size() == 2 ? toInt(parts[0], 0, 10'000'000) : std::nullopt;
            const auto bpm = parts.size() == 2 ? toInt(parts[1], ClickGenerator::kMinTempo,
                                                       ClickGenerator::kMaxTempo)
                                               : std::nullopt;
            if (!at || !bpm) return "--tempo-change must be AT_CLICK:BPM, BPM from 1 to 1000";
            o.tempoChanges[*at] = *bpm;
        } else {
            return "unknown option";
        }
    }
    if (o.bpm == 0) return "--bpm is required";
    if (o.clicks == 0) return "--clicks is required";
    if (o.out.isEmpty()) return "--out is required";
    return std::nullopt;
}

QByteArray sound(const QString& name) {
    QFile file(QStringLiteral(":/assets/audio/") + name + QStringLiteral(".wav"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options options;
    if (const auto problem = parse(app.arguments(), options)) return usage(*problem);

    const QString accentName = !options.accent ? options.sound
                               : options.sound == QLatin1String("click")
                                   ? QStringLiteral("click_accent")
                                   : QStringLiteral("deep");
    int tempo = options.bpm;
    if (const auto it = options.tempoChanges.find(0); it != options.tempoChanges.end())
        tempo = it->second;

    ClickGenerator generator;
    int clicksRendered = 0;
    QObject::connect(&generator, &ClickGenerator::tick, [&](int tick) {
        clicksRendered = tick + 1;
        if (clicksRendered == options.clicks) generator.stop();
        if (const auto it = options.tempoChanges.find(clicksRendered);
            it != options.tempoChanges.end())
            generator.setTempo(it->second);
    });
    generator.initialize(sound(options.sound), sound(accentName), tempo, 1.0, true,
                         options.beatsPerBar, static_cast<int>(kRate));
    generator.setRoute(options.pan, 0);
    generator.play();

    SF_INFO info{};
    info.samplerate = static_cast<int>(kRate);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    const QByteArray path = QFile::encodeName(options.out);
    SNDFILE* file = sf_open(path.constData(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "click_render: cannot write %s: %s\n", path.constData(),
                     sf_strerror(nullptr));
        return 1;
    }

    std::vector<float> block(2 * kBlockFrames);
    std::uint64_t position = 0;
    std::uint64_t tailLeft = kTailFrames;
    bool ok = true;
    while (tailLeft > 0 && ok) {
        std::fill(block.begin(), block.end(), 0.0F);
        generator.renderAdd(RenderBlock{block.data(), kBlockFrames, position, kRate});
        position += kBlockFrames;
        generator.deliverHeardTicks();  // no clock: every rendered click counts as heard
        if (clicksRendered >= options.clicks)
            tailLeft -= std::min<std::uint64_t>(tailLeft, kBlockFrames);
        ok = sf_writef_float(file, block.data(), kBlockFrames) == kBlockFrames;
    }
    ok = sf_close(file) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "click_render: short write to %s\n", path.constData());
        return 1;
    }
    std::printf("%d clicks, %llu frames at %u Hz -> %s\n", clicksRendered,
                static_cast<unsigned long long>(position), kRate, path.constData());
    return 0;
}
