#include "sound_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio_engine_error.h"
#include "loop_resampler.h"
#include "simd_kernel.h"

namespace velmora {
namespace {

constexpr sf_count_t kChunkFrames = 1 << 16;
// Far louder than any real recording (+18 dBFS): a float file may hold values up to 3e38, which
// the rate converter's arithmetic would turn into infinities.
constexpr float kMaxSampleMagnitude = 8.0f;
// The rates real recordings use lie well inside; a header outside claims nonsense, and would
// convert to almost nothing or to an enormous sound.
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 768000;
// Longer than any pad or click; a bigger file is refused before it can exhaust memory. Frames
// are counted rather than seconds so that a high sample rate cannot multiply the memory taken.
constexpr sf_count_t kMaxFrames = sf_count_t{20} * 60 * 48000;
// What a file's header claims is reserved up front only up to here (about 45 s at 44.1 kHz); a
// header may claim far more than the file holds.
constexpr sf_count_t kMaxReservedFrames = sf_count_t{1} << 21;

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

std::string sndfileError(SNDFILE* file) {
    return sf_strerror(file);
}

// NaN or infinity would poison every filter the sound passes through: they become silence, and
// the rest is held within kMaxSampleMagnitude. One pass over samples just decoded, eight at a
// time; x - x is 0 exactly when x is finite.
VELMORA_SIMD_KERNEL void sanitize(float* samples, std::size_t count) noexcept {
    using Floats = float __attribute__((vector_size(32)));
    const Floats zero{};
    const Floats high = zero + kMaxSampleMagnitude;
    const Floats low = zero - kMaxSampleMagnitude;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Floats values;
        std::memcpy(&values, samples + i, sizeof values);
        values = values - values == zero ? values : zero;
        values = values > high ? high : values;
        values = values < low ? low : values;
        std::memcpy(samples + i, &values, sizeof values);
    }
    for (; i < count; ++i)
        samples[i] = std::isfinite(samples[i])
                         ? std::clamp(samples[i], -kMaxSampleMagnitude, kMaxSampleMagnitude)
                         : 0.0f;
}

// Room for `more` values after the current ones. Grows by doubling and moves the samples with
// one plain copy, where the vector itself would copy them one by one.
void reserveMore(SampleBuffer& buffer, std::size_t more) {
    const std::size_t needed = buffer.size() + more;
    if (needed <= buffer.capacity()) return;
    SampleBuffer grown;
    grown.reserve(std::max(needed, 2 * buffer.capacity()));
    grown.resize(buffer.size());
    if (!buffer.empty()) std::memcpy(grown.data(), buffer.data(), sizeof(float) * buffer.size());
    buffer.swap(grown);
}

}  // namespace

DecodedAudio decodeAudioFile(const std::string& path, std::uint32_t targetRate) {
    const std::string cannot = "cannot decode " + path + ": ";
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        // libsndfile's own text blames the file type even when the file is simply missing.
        std::error_code ignored;
        const std::string reason =
            std::filesystem::is_regular_file(path, ignored)
                ? "unrecognised or corrupt audio data (" + sndfileError(nullptr) + ")"
                : std::string("no such file");
        throw AudioEngineError(cannot + reason);
    }
    if (info.channels <= 0 || info.samplerate <= 0)
        throw AudioEngineError(cannot + "no audio stream");
    if (info.samplerate < kMinSampleRate || info.samplerate > kMaxSampleRate)
        throw AudioEngineError(cannot + "unsupported sample rate " +
                               std::to_string(info.samplerate) + " Hz");

    const auto sourceRate = static_cast<std::uint32_t>(info.samplerate);
    const bool lengthKnown = info.frames > 0 && info.frames < SF_COUNT_MAX;
    const std::string tooLong =
        cannot + "too long (more than " + std::to_string(kMaxFrames) + " frames)";
    if (lengthKnown && info.frames > kMaxFrames) throw AudioEngineError(tooLong);

    const auto channels = static_cast<std::size_t>(info.channels);
    SampleBuffer stereo;
    // One spare chunk: the read that finds the end must not reallocate the whole sound.
    stereo.reserve(
        2 * static_cast<std::size_t>(std::min(lengthKnown ? info.frames : 0, kMaxReservedFrames) +
                                     kChunkFrames));
    // Files with many channels are read in fewer frames at a time, so the buffer stays small.
    const sf_count_t chunkFrames =
        channels <= 2
            ? kChunkFrames
            : std::max<sf_count_t>(1, 2 * kChunkFrames / static_cast<sf_count_t>(channels));
    std::vector<float> chunk(channels == 2 ? 0 : static_cast<std::size_t>(chunkFrames) * channels);
    sf_count_t total = 0;
    for (;;) {
        sf_count_t got = 0;
        const std::size_t before = stereo.size();
        if (channels == 2) {
            // Stereo, the common case, decodes straight into place.
            reserveMore(stereo, 2 * static_cast<std::size_t>(kChunkFrames));
            stereo.resize(before + 2 * static_cast<std::size_t>(kChunkFrames));
            got = sf_readf_float(file.get(), stereo.data() + before, kChunkFrames);
            stereo.resize(before + 2 * static_cast<std::size_t>(std::max<sf_count_t>(got, 0)));
        } else {
            got = sf_readf_float(file.get(), chunk.data(), chunkFrames);
            const auto gotFrames = static_cast<std::size_t>(std::max<sf_count_t>(got, 0));
            reserveMore(stereo, 2 * gotFrames);
            stereo.resize(before + 2 * gotFrames);
            float* to = stereo.data() + before;
            for (std::size_t i = 0; i < gotFrames; ++i) {
                const float* frame = chunk.data() + i * channels;
                to[2 * i] = frame[0];
                to[2 * i + 1] = channels == 1 ? frame[0] : frame[1];
            }
        }
        sanitize(stereo.data() + before, stereo.size() - before);
        if (got <= 0) break;
        total += got;
        if (total > kMaxFrames) throw AudioEngineError(tooLong);
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        throw AudioEngineError(cannot + sndfileError(file.get()));
    if (total == 0) throw AudioEngineError(cannot + "no audio frames");
    if (lengthKnown && total < info.frames)
        throw AudioEngineError(cannot + "file ends early (" + std::to_string(total) + " of " +
                               std::to_string(info.frames) + " frames)");

    DecodedAudio audio;
    if (targetRate == 0) targetRate = sourceRate;
    audio.sampleRate = targetRate;
    if (sourceRate == targetRate) {
        audio.samples = std::move(stereo);
    } else {
        // A low rate grows on conversion: the limit holds for what is kept, too.
        if (static_cast<double>(total) * targetRate / sourceRate > static_cast<double>(kMaxFrames))
            throw AudioEngineError(tooLong);
        audio.samples = resampleStereoLoop(stereo, sourceRate, targetRate);
        sanitize(audio.samples.data(), audio.samples.size());
        if (audio.samples.empty())
            throw AudioEngineError(cannot + "too short to play at " + std::to_string(targetRate) +
                                   " Hz");
    }
    return audio;
}

}  // namespace velmora
