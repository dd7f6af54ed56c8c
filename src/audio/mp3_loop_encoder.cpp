/*
 * Feeds a wrapped loop through LAME into one in-memory MP3, then rewrites the gapless header so
 * its trim also covers the wrap. The order is fixed: configure, encode chunk by chunk, flush,
 * fetch the header frame, patch it, and copy it over the start of the output. The helpers work on
 * that header frame alone, in place. Each failure surfaces as std::runtime_error, so a caller gets
 * either a complete file or nothing.
 */
#include "audio/mp3_loop_encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace velmora {
namespace {

// Layout of the gapless header the encoder writes into its first (otherwise silent) frame.
constexpr std::size_t kXingFieldsSize = 120;
// Counted, like the CRC offset below, from the "LAME" text rather than from the start of the
// frame.
constexpr std::size_t kLameDelayOffset = 21;   // 12 bits delay, then 12 bits padding
constexpr std::size_t kLameTagCrcOffset = 34;  // CRC-16 over the frame up to this field
constexpr unsigned kMaxDelayOrPadding = 4095;
constexpr std::size_t kChunkFrames = 8192;

// Ties the encoder's lifetime to a unique_ptr, so each throw in encode still closes it.
struct LameDeleter {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

// Starts from zero and takes bits lowest first, hence the right shifts; the result must match the
// checksum LAME stored.
std::uint16_t crc16(const unsigned char* data, std::size_t size) {
    // The reflected 0x8005 polynomial, as the header's own checksum is defined.
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001U)
                             : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

// Skips the four-byte MPEG frame header and returns frame.size() when the tag is absent. Comparing
// i + 4 with the size, not i with size - 4, keeps a tiny frame from wrapping the unsigned
// arithmetic.
std::size_t findTag(const std::vector<unsigned char>& frame, const char* tag) {
    for (std::size_t i = 4; i + 4 <= frame.size(); ++i) {
        if (std::memcmp(frame.data() + i, tag, 4) == 0) return i;
    }
    return frame.size();
}

// Adds to the delay and padding already stored, since the encoder's own must be trimmed as well.
// All checks come before the first write, so a throw leaves the frame unchanged.
void extendGaplessTrim(std::vector<unsigned char>& frame, std::size_t before, std::size_t after) {
    std::size_t xing = findTag(frame, "Info");
    if (xing == frame.size()) xing = findTag(frame, "Xing");
    const std::size_t lame = xing + kXingFieldsSize;
    if (xing == frame.size() || lame + kLameTagCrcOffset + 2 > frame.size() ||
        std::memcmp(frame.data() + lame, "LAME", 4) != 0) {
        throw std::runtime_error("the encoder wrote no gapless header");
    }
    unsigned char* fields = frame.data() + lame;
    const auto storedCrc = static_cast<std::uint16_t>((fields[kLameTagCrcOffset] << 8) |
                                                      fields[kLameTagCrcOffset + 1]);
    // The encoder's own checksum proves the layout is the one patched below.
    if (crc16(frame.data(), lame + kLameTagCrcOffset) != storedCrc) {
        throw std::runtime_error("the gapless header has an unexpected layout");
    }
    unsigned char* trim = fields + kLameDelayOffset;
    // Two 12-bit values share three bytes, the middle one split between them. Bytes 24 03 E8 (hex)
    // hold delay 576 and padding 1000; adding 2048 to each gives 2624 and 3048, written back as A4
    // 0B E8.
    const unsigned delay = (static_cast<unsigned>(trim[0]) << 4) | (trim[1] >> 4U);
    const unsigned padding = ((trim[1] & 0x0FU) << 8) | trim[2];
    const auto newDelay = static_cast<unsigned>(delay + before);
    const auto newPadding = static_cast<unsigned>(padding + after);
    if (newDelay > kMaxDelayOrPadding || newPadding > kMaxDelayOrPadding) {
        throw std::runtime_error("the loop's wrap-around does not fit the gapless header");
    }
    trim[0] = static_cast<unsigned char>(newDelay >> 4);
    trim[1] = static_cast<unsigned char>(((newDelay & 0x0FU) << 4) | (newPadding >> 8));
    trim[2] = static_cast<unsigned char>(newPadding & 0xFFU);
    // The trim bytes lie inside the checksummed range, so the CRC has to be recomputed after they
    // change.
    const std::uint16_t crc = crc16(frame.data(), lame + kLameTagCrcOffset);
    fields[kLameTagCrcOffset] = static_cast<unsigned char>(crc >> 8);
    fields[kLameTagCrcOffset + 1] = static_cast<unsigned char>(crc & 0xFFU);
}

}  // namespace

std::vector<unsigned char> Mp3LoopEncoder::encode(const float* left, const float* right,
                                                  std::size_t frames, std::size_t stride,
                                                  const Settings& settings) {
    // Also keeps frames - kWrapFrames below from wrapping around, and the modulo from dividing by
    // zero.
    if (frames < kWrapFrames || stride == 0)
        throw std::runtime_error("a loop must be longer than its wrap-around");
    std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
    if (!lame) throw std::runtime_error("cannot start the MP3 encoder");
    lame_set_in_samplerate(lame.get(), settings.sampleRate);
    // Same rate in and out: resampling would make the trim, counted in loop frames, wrong.
    lame_set_out_samplerate(lame.get(), settings.sampleRate);
    lame_set_num_channels(lame.get(), 2);
    lame_set_mode(lame.get(), JOINT_STEREO);
    lame_set_brate(lame.get(), settings.bitrateKbps);
    lame_set_quality(lame.get(), settings.quality);
    lame_set_bWriteVbrTag(lame.get(), 1);
    // An automatic ID3 tag would sit ahead of the reserved frame, and the final copy would
    // overwrite the wrong bytes.
    lame_set_write_id3tag_automatic(lame.get(), 0);
    if (lame_init_params(lame.get()) < 0) throw std::runtime_error("MP3 encoder settings refused");

    std::vector<unsigned char> out;
    std::vector<unsigned char> chunk(kChunkFrames * 5 / 4 + 7200);
    std::vector<float> leftChunk(kChunkFrames);
    std::vector<float> rightChunk(kChunkFrames);
    // The loop's tail, the loop, then its head: what a listener hears around both edges. Fed in
    // chunks, so a long loop is never copied whole.
    const std::size_t total = kWrapFrames + frames + kWrapFrames;
    for (std::size_t start = 0; start < total; start += kChunkFrames) {
        const std::size_t count = std::min(kChunkFrames, total - start);
        for (std::size_t i = 0; i < count; ++i) {
            // With 10000 frames, step 0 reads frame 7952, step 2048 frame 0, step 12048 frame 0
            // again and the last step, 14095, frame 2047.
            const std::size_t source = (start + i + frames - kWrapFrames) % frames;
            leftChunk[i] = left[source * stride];
            rightChunk[i] = right[source * stride];
        }
        const int written = lame_encode_buffer_ieee_float(
            lame.get(), leftChunk.data(), rightChunk.data(), static_cast<int>(count), chunk.data(),
            static_cast<int>(chunk.size()));
        if (written < 0) throw std::runtime_error("MP3 encoding failed");
        // Zero bytes is normal here, as the encoder holds samples back until it can complete a
        // frame.
        out.insert(out.end(), chunk.begin(), chunk.begin() + written);
    }
    // Must precede fetching the header, whose padding and totals are settled only once the last
    // frames are out.
    const int flushed = lame_encode_flush(lame.get(), chunk.data(), static_cast<int>(chunk.size()));
    if (flushed < 0) throw std::runtime_error("MP3 encoding failed");
    out.insert(out.end(), chunk.begin(), chunk.begin() + flushed);

    std::vector<unsigned char> header(chunk.size());
    const std::size_t headerSize = lame_get_lametag_frame(lame.get(), header.data(), header.size());
    if (headerSize == 0 || headerSize > out.size()) {
        throw std::runtime_error("the encoder wrote no gapless header");
    }
    header.resize(headerSize);
    extendGaplessTrim(header, kWrapFrames, kWrapFrames);
    // The encoder reserved the file's first frame for this header.
    std::copy(header.begin(), header.end(), out.begin());
    return out;
}

}  // namespace velmora
