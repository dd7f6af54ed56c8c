/*
 * Decodes an audio file that is already in memory by giving libsndfile a set of callbacks in place
 * of a real file. The callbacks share one small cursor over the caller's bytes, and libsndfile
 * moves it by seeking and reading while it decodes. The interleaved output is collected in blocks
 * until the stream ends and is then split into left and right. Failures to open and unsupported
 * channel counts leave as exceptions.
 */
#include "audio_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace velmora::soundlib {
namespace {

// The bytes are borrowed, not copied, so the vector must outlive the decoding. position stays
// within 0 and the size, which memoryRead relies on.
struct MemoryFile {
    const std::vector<unsigned char>* bytes;
    sf_count_t position = 0;
};

sf_count_t memoryLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes->size());
}

// SEEK_SET needs no branch, since the offset is then the target itself. The clamp keeps the cursor
// in range: with 100 bytes and the cursor at 90, moving on by 20 lands on 100.
sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes->size());
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target += file->position;
    if (whence == SEEK_END) target += size;
    file->position = std::clamp<sf_count_t>(target, 0, size);
    return file->position;
}

// Near the end it gives fewer bytes than asked: with 100 bytes and the cursor at 90, a request for
// 16 returns 10, and the next one returns 0, which libsndfile takes as the end of the file.
sf_count_t memoryRead(void* destination, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes->size());
    const sf_count_t available = std::max<sf_count_t>(0, std::min(count, size - file->position));
    std::memcpy(destination, file->bytes->data() + file->position,
                static_cast<std::size_t>(available));
    file->position += available;
    return available;
}

// Fills the write slot of SF_VIRTUAL_IO; the file is opened for reading, so it accepts no bytes.
sf_count_t memoryWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t memoryTell(void* user) {
    return static_cast<MemoryFile*>(user)->position;
}

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

DecodedAudio AudioDecoder::decode(const std::vector<unsigned char>& bytes) {
    MemoryFile memory{&bytes};
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    // Declared after memory, so it is destroyed first and sf_close can still use the callbacks'
    // state.
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &memory));
    if (!file) throw std::runtime_error(sf_strerror(nullptr));
    if (info.channels < 1 || info.channels > 2) {
        throw std::runtime_error("only mono and stereo files are supported");
    }
    const auto channels = static_cast<std::size_t>(info.channels);
    // The header's frame count is the decoder's estimate; read until the stream really ends.
    std::vector<float> interleaved;
    std::vector<float> block(4096 * channels);
    for (;;) {
        // got counts frames, so it is multiplied by the channel count to find how much of the
        // block is filled; the last block is usually partial.
        const sf_count_t got = sf_readf_float(file.get(), block.data(), 4096);
        if (got <= 0) break;
        interleaved.insert(interleaved.end(), block.begin(),
                           block.begin() + static_cast<std::ptrdiff_t>(got) *
                                               static_cast<std::ptrdiff_t>(channels));
    }
    DecodedAudio decoded;
    decoded.sampleRate = info.samplerate;
    decoded.channels = info.channels;
    const std::size_t frames = interleaved.size() / channels;
    decoded.audio.left.resize(frames);
    decoded.audio.right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        decoded.audio.left[i] = interleaved[i * channels];
        // With one channel this index equals the left one, so both sides get the same sample; with
        // two it picks the second of each pair.
        decoded.audio.right[i] = interleaved[i * channels + channels - 1];
    }
    return decoded;
}

}  // namespace velmora::soundlib
