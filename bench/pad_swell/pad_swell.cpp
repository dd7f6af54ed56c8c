// The level curve of a 12 s pad swell and of its fade-out: a 440 Hz pad started from silence
// through the pad service, rendered offline in 256-frame blocks, then stopped; its RMS printed
// for every half second with the straight line it should follow. Exits non-zero when the rise
// dips, is full before its end or not full by then, or when the fall rises again or is not
// silent at its end.
//
//   pad_swell [rise seconds] [fall seconds]     (12 and 6 by default, 0.35 to 20)

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "models/parameter_table.h"
#include "services/audio_controller.h"
#include "services/notes_loader.h"
#include "services/pad_audio_service.h"
#include "support/session/tone_wav.h"

namespace {

using namespace velmora;

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kBlock = 256;
constexpr std::uint32_t kWindow = kRate / 2;
constexpr double kToneHz = 440.0;  // whole cycles in the one-second loop: a seamless pad
constexpr double kAmplitude = 0.5;
constexpr double kAfterSeconds = 2.0;  // rendered past the swell's end, to show it holds
const QString kFolder = QStringLiteral("Pad #0 Default");

bool writeTone(const QString& path) {
    std::vector<float> samples(2 * kRate);
    for (std::uint32_t i = 0; i < kRate; ++i)
        samples[2 * i] = samples[2 * i + 1] =
            static_cast<float>(kAmplitude * std::sin(2.0 * std::numbers::pi * kToneHz * i / kRate));
    return test::writeFloatWav(path, samples, kRate);
}

double rmsOf(const std::vector<float>& out, std::uint32_t start, std::uint32_t frames) {
    double sum = 0.0;
    for (std::uint32_t k = start; k < start + frames; ++k)
        sum += static_cast<double>(out[2 * k]) * out[2 * k];
    return std::sqrt(sum / frames);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double swellSeconds = params::padFadeIn.clamp(argc > 1 ? std::atof(argv[1]) : 12.0);
    const double fallSeconds = params::padFadeOut.clamp(argc > 2 ? std::atof(argv[2]) : 6.0);

    QTemporaryDir notes;
    if (!notes.isValid() || !QDir().mkpath(notes.path() + "/" + kFolder) ||
        !writeTone(notes.path() + "/" + kFolder + "/A.mp3")) {
        std::fprintf(stderr, "could not write the test pad\n");
        return 2;
    }
    NotesLoader loader;
    loader.apply(notes.path(), {});
    auto* backend = new OfflineBackend;
    AudioEngine engine{std::unique_ptr<AudioBackend>(backend)};
    engine.init();
    AudioController audio{engine};
    PadAudioService pad{loader, audio};
    pad.setFades(
        {.fadeInSeconds = swellSeconds, .fadeOutSeconds = fallSeconds, .swellOnChange = false});
    QFuture<void> started = pad.playNote(Note{"A", "A", {"A.mp3"}}, kFolder);
    while (!started.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!pad.currentHandle()) {
        std::fprintf(stderr, "the pad did not start\n");
        return 2;
    }

    const auto swellFrames = static_cast<std::uint32_t>(std::lround(swellSeconds * kRate));
    const auto frames = swellFrames + static_cast<std::uint32_t>(kAfterSeconds * kRate);
    const std::vector<float> out = backend->render(frames, kBlock);
    const double full = rmsOf(out, swellFrames, frames - swellFrames);

    std::printf("pad swell of %.2f s from silence, %u Hz, blocks of %u frames\n", swellSeconds,
                kRate, kBlock);
    std::printf("full level (RMS after the swell): %.5f (%.2f dBFS)\n", full,
                20.0 * std::log10(full));
    std::printf("%8s %10s %8s %9s %9s\n", "window", "RMS", "dBFS", "of full", "line");
    bool ok = full > 0.0;
    double previous = 0.0;
    for (std::uint32_t start = 0; start + kWindow <= frames; start += kWindow) {
        const double rms = rmsOf(out, start, kWindow);
        // The straight gain line's RMS over the window: its mean square is the mean of g(t)^2.
        const double a = std::min(1.0, static_cast<double>(start) / swellFrames);
        const double b = std::min(1.0, static_cast<double>(start + kWindow) / swellFrames);
        const double line = b <= a ? 1.0 : std::sqrt((a * a + a * b + b * b) / 3.0);
        std::printf("%5.1f s %10.5f %8.2f %8.1f%% %8.1f%%\n", (start + kWindow) / double(kRate),
                    rms, rms > 0 ? 20.0 * std::log10(rms) : -999.0, 100.0 * rms / full,
                    100.0 * line);
        if (rms + 1e-6 < previous) ok = false;
        previous = rms;
    }
    // Frame by frame: the gain is a frame's value over the same place of the loop once the
    // swell is over (the loop is exactly one second long), read where the tone is well away
    // from its zero crossings.
    // The gain should be frame k's (k + 1) / N of the N-frame swell: full on its last frame.
    double worst = 0.0;
    std::uint32_t worstFrame = 0;
    double lastGain = 0.0;
    bool dips = false;
    for (std::uint32_t k = 0; k < swellFrames; ++k) {
        const std::uint32_t loops = (swellFrames - k + kRate - 1) / kRate;
        const double reference = out[2 * (k + loops * kRate)];
        if (std::abs(reference) < 0.2 * kAmplitude) continue;
        const double gain = out[2 * k] / reference;
        if (gain + 1e-5 < lastGain) dips = true;
        lastGain = gain;
        const double off = std::abs(gain - (k + 1.0) / swellFrames);
        if (off > worst) {
            worst = off;
            worstFrame = k;
        }
    }
    std::printf("gain against the line (k + 1) / %u: at most %.2e off (frame %u); %s\n",
                swellFrames, worst, worstFrame, dips ? "the gain dips" : "the gain never dips");
    // A block's worth of the line, to compare: "within a block" means well under this.
    std::printf("one block of the line is %.2e of full\n", double(kBlock) / swellFrames);
    if (dips || worst > 1e-4) ok = false;
    std::printf("%s\n", ok ? "monotonic, full at the swell's end: OK" : "FAILED");

    // The fade-out from full level, measured against the same full level.
    pad.stopCurrent();
    const auto fallFrames = static_cast<std::uint32_t>(std::lround(fallSeconds * kRate));
    const std::vector<float> fall = backend->render(fallFrames + kRate, kBlock);
    std::printf("\nfade-out of %.2f s from full\n", fallSeconds);
    std::printf("%8s %10s %8s %9s %9s\n", "window", "RMS", "dBFS", "of full", "line");
    bool fallOk = true;
    double above = full * 1.01;
    for (std::uint32_t start = 0; start + kWindow <= fall.size() / 2; start += kWindow) {
        const double rms = rmsOf(fall, start, kWindow);
        const double a = std::max(0.0, 1.0 - static_cast<double>(start) / fallFrames);
        const double b = std::max(0.0, 1.0 - static_cast<double>(start + kWindow) / fallFrames);
        const double line = std::sqrt((a * a + a * b + b * b) / 3.0);
        std::printf("%5.1f s %10.5f %8.2f %8.1f%% %8.1f%%\n", (start + kWindow) / double(kRate),
                    rms, rms > 0 ? 20.0 * std::log10(rms) : -999.0, 100.0 * rms / full,
                    100.0 * line);
        if (rms > above + 1e-6) fallOk = false;
        above = rms;
    }
    double after = 0.0;
    for (std::uint32_t k = fallFrames; k < fall.size() / 2; ++k)
        after = std::max(after, static_cast<double>(std::abs(fall[2 * k])));
    std::printf("largest sample after the fade-out's end: %.2e\n", after);
    if (after > 1e-6) fallOk = false;
    std::printf("%s\n", fallOk ? "falls without rising, silent at its end: OK" : "FAILED");
    return ok && fallOk ? 0 : 1;
}
