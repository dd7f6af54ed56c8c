/*
 * Makes one seamless, level-matched loop from one pad recording. The sound flows one way: a
 * stretch is chosen from the header's length and rate, read as stereo floats, folded into a loop,
 * converted to the library rate, scaled, measured and handed over in a PreparedKey. Unreadable,
 * damaged, too short or silent input and cancellation leave prepare as a PadImportError carrying a
 * ready message. The caller's cancel flag is polled before each block read and once after the
 * crossfade.
 */
#include "services/padpack/pad_key_preparer.h"

#include <sndfile.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/loop_resampler.h"
#include "services/padpack/pad_import_error.h"

namespace velmora {
namespace {

constexpr sf_count_t kChunkFrames = 1 << 15;
constexpr int kMinSampleRate = 8000;
constexpr int kMaxSampleRate = 192000;

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

PadImportError damaged(const QString& name) {
    return PadImportError(
        QStringLiteral("O arquivo \u201c%1\u201d est\u00e1 danificado ou incompleto.").arg(name));
}

PadImportError cancelledError() {
    return PadImportError(QStringLiteral("Importa\u00e7\u00e3o cancelada."));
}

struct Stretch {
    sf_count_t start = 0;
    sf_count_t loopFrames = 0;
    sf_count_t fadeFrames = 0;
};

// Picks the loop's place in file frames, with the fade's extra frames directly after it. A 60 s
// file is under the 123 s a full stretch needs, so loop = min(60, 60 * 0.8 - 3) = 45 s and start =
// (60 - 45 - 3) / 2 = 6 s, leaving 6 s unused at each end. A 100 s file still gets the full 60 s
// loop, taken from 18.5 s. Callers must refuse files under kMinFileSeconds first, or the loop
// falls below 10 s.
Stretch chooseStretch(sf_count_t fileFrames, int rate) {
    const double seconds = static_cast<double>(fileFrames) / rate;
    const double fade = PadKeyPreparer::kFadeSeconds;
    double loop = PadKeyPreparer::kLoopSeconds;
    double start = PadKeyPreparer::kLoopStartSeconds;
    if (seconds < start + loop + fade) {
        loop = std::min(loop, seconds * PadKeyPreparer::kShortFileUsedShare - fade);
        start = (seconds - loop - fade) / 2.0;
    }
    return {static_cast<sf_count_t>(start * rate), static_cast<sf_count_t>(loop * rate),
            static_cast<sf_count_t>(fade * rate)};
}

// Reads `frames` frames from the file's current place as interleaved stereo.
SampleBuffer readStereo(SNDFILE* file, int channels, sf_count_t frames,
                        const std::atomic<bool>& cancelled, const QString& name) {
    SampleBuffer stereo;
    stereo.resize(2 * static_cast<std::size_t>(frames));
    std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) *
                             static_cast<std::size_t>(channels));
    sf_count_t done = 0;
    while (done < frames) {
        if (cancelled.load()) throw cancelledError();
        const sf_count_t want = std::min(kChunkFrames, frames - done);
        const sf_count_t got = sf_readf_float(file, chunk.data(), want);
        // A short block is accepted and the loop asks for the rest; only a read without progress
        // or a decoder error counts as damage.
        if (got <= 0 || sf_error(file) != SF_ERR_NO_ERROR) throw damaged(name);
        for (sf_count_t i = 0; i < got; ++i) {
            const float* frame = chunk.data() + i * channels;
            float left = frame[0];
            // Mono goes to both sides; channels past the second are dropped.
            float right = channels == 1 ? frame[0] : frame[1];
            // A damaged file may decode to anything; what is not a number becomes silence.
            if (!std::isfinite(left)) left = 0.0f;
            if (!std::isfinite(right)) right = 0.0f;
            stereo[static_cast<std::size_t>(2 * (done + i))] = left;
            stereo[static_cast<std::size_t>(2 * (done + i) + 1)] = right;
        }
        done += got;
    }
    return stereo;
}

}  // namespace

PreparedKey PadKeyPreparer::prepare(const QString& path, const QString& displayName, int pitchClass,
                                    double targetRmsDb, const std::atomic<bool>& cancelled) {
    // libsndfile expects the format field to be zero when a file is opened for reading.
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(
        sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
    if (!file || info.channels <= 0 || info.samplerate < kMinSampleRate ||
        info.samplerate > kMaxSampleRate || info.frames <= 0 || info.frames == SF_COUNT_MAX) {
        throw PadImportError(
            QStringLiteral("N\u00e3o foi poss\u00edvel ler \u201c%1\u201d.").arg(displayName));
    }
    PreparedKey key;
    key.fileSeconds = static_cast<double>(info.frames) / info.samplerate;
    // The limit is (10 + 3) / 0.8 = 16.25 s; the message rounds it up to 17.
    if (key.fileSeconds < kMinFileSeconds) {
        throw PadImportError(
            QStringLiteral("O arquivo \u201c%1\u201d \u00e9 curto demais (m\u00ednimo %2 s).")
                .arg(displayName)
                .arg(std::ceil(kMinFileSeconds)));
    }
    const Stretch stretch = chooseStretch(info.frames, info.samplerate);
    if (sf_seek(file.get(), stretch.start, SEEK_SET) != stretch.start) throw damaged(displayName);
    const SampleBuffer segment = readStereo(
        file.get(), info.channels, stretch.loopFrames + stretch.fadeFrames, cancelled, displayName);
    // The header promises frames up to its end: a file cut short after the stretch is still
    // damaged, and would be again on the next import.
    if (sf_seek(file.get(), info.frames - 1, SEEK_SET) != info.frames - 1) {
        throw damaged(displayName);
    }
    std::vector<float> last(static_cast<std::size_t>(info.channels));
    if (sf_readf_float(file.get(), last.data(), 1) != 1) throw damaged(displayName);
    file.reset();

    const auto rate = static_cast<std::uint32_t>(info.samplerate);
    // At 44100 Hz the seam search may range over 0.05 * 44100 = 2205 frames.
    const LoopCrossfade::Settings settings{static_cast<std::size_t>(stretch.loopFrames),
                                           static_cast<std::size_t>(stretch.fadeFrames),
                                           static_cast<std::size_t>(kSeamSearchSeconds * rate)};
    SampleBuffer loop = LoopCrossfade::make(segment, settings);
    if (cancelled.load()) throw cancelledError();
    // Converted as a loop, so the wrap stays as smooth as it was made.
    if (rate != kSampleRate) loop = resampleStereoLoop(loop, rate, kSampleRate);

    const std::size_t frames = loop.size() / 2;
    key.sourceRmsDb = stereoRmsDb(loop.data(), frames);
    if (key.sourceRmsDb < -90.0) {
        throw PadImportError(QStringLiteral("O arquivo \u201c%1\u201d est\u00e1 em sil\u00eancio.")
                                 .arg(displayName));
    }
    float peak = 0.0f;
    for (const float sample : loop) peak = std::max(peak, std::abs(sample));
    // With a source at -30 dB and a target of -20 dB the gain is 3.16; if the peak is 0.5, the
    // ceiling allows only 0.97 / 0.5 = 1.94, and the loop ends near -24.2 dB.
    double gain = std::pow(10.0, (targetRmsDb - key.sourceRmsDb) / 20.0);
    // A pad with sharp peaks stays a little quieter rather than clip.
    gain = std::min(gain, kPeakCeiling / std::max(peak, 1e-9f));
    for (float& sample : loop) sample = static_cast<float>(sample * gain);

    // The start counts frames of the file, the length counts frames after conversion, hence the
    // two different rates.
    key.loopStartSeconds = static_cast<double>(stretch.start) / rate;
    key.loopSeconds = static_cast<double>(frames) / kSampleRate;
    // Measured again, since the peak ceiling may have kept the loop below the target.
    key.rmsDb = stereoRmsDb(loop.data(), frames);
    key.pitch = PitchEstimator::estimate(loop, kSampleRate, pitchClass);
    key.seam = LoopCrossfade::measure(loop, kSampleRate,
                                      static_cast<std::size_t>(kFadeSeconds * kSampleRate));
    // Moved last, because the measurements above still read the samples.
    key.loop = std::move(loop);
    return key;
}

}  // namespace velmora
