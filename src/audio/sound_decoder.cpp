#include "sound_decoder.h"

#include <sndfile.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audio_engine_error.h"
#include "loop_resampler.h"

namespace velmora {
namespace {

constexpr sf_count_t kChunkFrames = 1 << 16;
// Longer than any pad or click; a bigger file is refused before it can exhaust memory.
constexpr double kMaxSeconds = 20.0 * 60.0;

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

QString sndfileError(SNDFILE* file) { return QString::fromUtf8(sf_strerror(file)); }

// NaN or infinity would poison every filter the sound passes through. Works on the bit
// patterns, four at a time: a float is non-finite exactly when its exponent bits are all set.
void silenceNonFinite(SampleBuffer& samples) {
    using Bits = std::uint32_t __attribute__((vector_size(16)));
    constexpr std::uint32_t kExponent = 0x7f800000u;
    const std::size_t whole = samples.size() / 4 * 4;
    for (std::size_t i = 0; i < whole; i += 4) {
        Bits bits;
        std::memcpy(&bits, samples.data() + i, sizeof bits);
        const Bits finite = (bits & kExponent) != kExponent;  // all ones where finite
        bits &= reinterpret_cast<Bits>(finite);
        std::memcpy(samples.data() + i, &bits, sizeof bits);
    }
    for (std::size_t i = whole; i < samples.size(); ++i)
        if (!std::isfinite(samples[i])) samples[i] = 0.0f;
}

}  // namespace

DecodedAudio decodeAudioFile(const QString& path, std::uint32_t targetRate) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
    if (!file) {
        // libsndfile's own text blames the file type even when the file is simply missing.
        const QString reason = QFileInfo(path).isFile()
                                   ? QStringLiteral("unrecognised or corrupt audio data (%1)").arg(sndfileError(nullptr))
                                   : QStringLiteral("no such file");
        throw AudioEngineError(QStringLiteral("cannot decode %1: %2").arg(path, reason));
    }
    if (info.channels <= 0 || info.samplerate <= 0)
        throw AudioEngineError(QStringLiteral("cannot decode %1: no audio stream").arg(path));

    const auto sourceRate = static_cast<std::uint32_t>(info.samplerate);
    const auto maxFrames = static_cast<sf_count_t>(kMaxSeconds * sourceRate);
    const bool lengthKnown = info.frames > 0 && info.frames < SF_COUNT_MAX;
    if (lengthKnown && info.frames > maxFrames)
        throw AudioEngineError(QStringLiteral("cannot decode %1: longer than %2 minutes").arg(path).arg(kMaxSeconds / 60.0));

    const auto channels = static_cast<std::size_t>(info.channels);
    SampleBuffer stereo;
    // One spare chunk: the read that finds the end must not reallocate the whole sound.
    stereo.reserve(2 * static_cast<std::size_t>((lengthKnown ? info.frames : 0) + kChunkFrames));
    std::vector<float> chunk(channels == 2 ? 0 : static_cast<std::size_t>(kChunkFrames) * channels);
    sf_count_t total = 0;
    for (;;) {
        sf_count_t got = 0;
        if (channels == 2) {
            // Stereo, the common case, decodes straight into place.
            stereo.resize(2 * static_cast<std::size_t>(total + kChunkFrames));
            got = sf_readf_float(file.get(), stereo.data() + 2 * total, kChunkFrames);
            stereo.resize(2 * static_cast<std::size_t>(total + std::max<sf_count_t>(got, 0)));
        } else {
            got = sf_readf_float(file.get(), chunk.data(), kChunkFrames);
            for (sf_count_t i = 0; i < got; ++i) {
                const float* frame = chunk.data() + static_cast<std::size_t>(i) * channels;
                stereo.push_back(frame[0]);
                stereo.push_back(channels == 1 ? frame[0] : frame[1]);
            }
        }
        if (got <= 0) break;
        total += got;
        if (total > maxFrames)
            throw AudioEngineError(QStringLiteral("cannot decode %1: longer than %2 minutes").arg(path).arg(kMaxSeconds / 60.0));
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        throw AudioEngineError(QStringLiteral("cannot decode %1: %2").arg(path, sndfileError(file.get())));
    if (total == 0) throw AudioEngineError(QStringLiteral("cannot decode %1: no audio frames").arg(path));
    if (lengthKnown && total < info.frames)
        throw AudioEngineError(
            QStringLiteral("cannot decode %1: file ends early (%2 of %3 frames)").arg(path).arg(total).arg(info.frames));

    silenceNonFinite(stereo);

    DecodedAudio audio;
    if (targetRate == 0) targetRate = sourceRate;
    audio.sampleRate = targetRate;
    audio.samples = sourceRate == targetRate ? std::move(stereo) : resampleStereoLoop(stereo, sourceRate, targetRate);
    return audio;
}

}  // namespace velmora
