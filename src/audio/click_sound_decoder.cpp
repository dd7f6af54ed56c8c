/*
 * Decodes a sound held in memory to mono floats at a requested rate. libsndfile pulls the bytes
 * through the callbacks here, which share one MemoryReader and its read position; decode then
 * averages the channels and, when the rates differ, resamples with soxr. A failure at any of these
 * stages returns an error text and no samples.
 */
#include "audio/click_sound_decoder.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

// A read-only view of the bytes for libsndfile's virtual I/O.
struct MemoryReader {
    // Not owned: the caller's bytes must stay valid until the file is closed.
    std::string_view bytes;
    sf_count_t position;
};

sf_count_t memoryLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryReader*>(user)->bytes.size());
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    auto* reader = static_cast<MemoryReader*>(user);
    const auto size = static_cast<sf_count_t>(reader->bytes.size());
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target += reader->position;
    if (whence == SEEK_END) target += size;
    // Keeps the position within 0 and the size, which memoryRead relies on for a count that is not
    // negative. With 100 bytes, SEEK_END and -30 gives 70; SEEK_CUR and +20 from 90 gives 100.
    reader->position = std::clamp<sf_count_t>(target, 0, size);
    return reader->position;
}

sf_count_t memoryRead(void* destination, sf_count_t count, void* user) {
    auto* reader = static_cast<MemoryReader*>(user);
    const sf_count_t available = static_cast<sf_count_t>(reader->bytes.size()) - reader->position;
    // Near the end the read comes up short: 16 bytes asked at position 90 of 100 returns 10, and
    // the next call returns 0.
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, available);
    std::copy_n(reader->bytes.data() + reader->position, n, static_cast<char*>(destination));
    reader->position += n;
    return n;
}

// Fills the write slot of the callback table; the file is opened for reading only.
sf_count_t memoryWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t memoryTell(void* user) {
    return static_cast<MemoryReader*>(user)->position;
}

ClickSoundDecoder::Result failure(const std::string& error) {
    return ClickSoundDecoder::Result{{}, error};
}

}  // namespace

// A readable file with zero frames succeeds with no samples, whereas empty input bytes are an
// error.
ClickSoundDecoder::Result ClickSoundDecoder::decode(std::string_view bytes,
                                                    std::uint32_t targetRate) {
    if (bytes.empty()) return failure("no sound data");
    if (targetRate == 0) return failure("no sample rate");

    MemoryReader reader{bytes, 0};
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    // No handle exists after a failed open, so the error text is asked for with null.
    if (file == nullptr) return failure(sf_strerror(nullptr));
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        sf_close(file);
        return failure("unusable sound format");
    }

    // Read at most what survives the cap after resampling, so a huge file costs nothing extra.
    const double maxSourceFrames = kMaxSeconds * info.samplerate;
    // A ten-second file at 48000 Hz has 480000 frames, of which 96000 are read.
    const auto framesToRead = static_cast<sf_count_t>(
        std::min<double>(static_cast<double>(info.frames), maxSourceFrames));
    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<float> interleaved(static_cast<std::size_t>(framesToRead) * channels);
    const sf_count_t framesRead = sf_readf_float(file, interleaved.data(), framesToRead);
    sf_close(file);
    if (framesRead < 0) return failure("unreadable sound data");

    // Sized by what was actually read, which may be less than requested.
    std::vector<float> mono(static_cast<std::size_t>(framesRead));
    for (std::size_t frame = 0; frame < mono.size(); ++frame) {
        double sum = 0.0;
        for (std::size_t channel = 0; channel < channels; ++channel) {
            const float sample = interleaved[frame * channels + channel];
            // A skipped sample still counts in the divisor: a stereo frame of 0.5 and NaN becomes
            // 0.25.
            if (std::isfinite(sample)) sum += sample;
        }
        mono[frame] = static_cast<float>(sum / static_cast<double>(channels));
    }

    const auto sourceRate = static_cast<std::uint32_t>(info.samplerate);
    if (sourceRate == targetRate || mono.empty()) return Result{std::move(mono), {}};

    const double ratio = static_cast<double>(targetRate) / sourceRate;
    // Rounded up plus one spare frame: 1000 frames from 44100 to 48000 Hz need 1088.4, so 1090 are
    // allocated.
    std::vector<float> resampled(
        static_cast<std::size_t>(std::ceil(static_cast<double>(mono.size()) * ratio)) + 1);
    std::size_t consumed = 0;
    std::size_t produced = 0;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_error_t error =
        soxr_oneshot(sourceRate, targetRate, 1, mono.data(), mono.size(), &consumed,
                     resampled.data(), resampled.size(), &produced, nullptr, &quality, nullptr);
    if (error != nullptr) return failure(error);
    // Drops the unused tail and applies the length cap again at the target rate.
    resampled.resize(std::min(produced, static_cast<std::size_t>(kMaxSeconds * targetRate)));
    return Result{std::move(resampled), {}};
}

}  // namespace velmora
