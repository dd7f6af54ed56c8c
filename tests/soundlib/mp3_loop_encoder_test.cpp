#include "audio/mp3_loop_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "audio_decoder.h"
#include "fft.h"
#include "pad_synth.h"

namespace velmora::soundlib {
namespace {

constexpr std::size_t kFrames = std::size_t{1} << 16;
constexpr std::size_t kEdge = 1024;

// RMS of (decoded - original) over [from, to), relative to the original's RMS there.
double relativeError(const StereoBuffer& original, const StereoBuffer& decoded, std::size_t from,
                     std::size_t to) {
    double error = 0.0;
    double signal = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        for (const auto* pair : {&original.left, &original.right}) {
            const auto& other = pair == &original.left ? decoded.left : decoded.right;
            const double d = double(other[i]) - (*pair)[i];
            error += d * d;
            signal += double((*pair)[i]) * (*pair)[i];
        }
    }
    return std::sqrt(error / signal);
}

// The codec's error at the loop's ends must look like its error anywhere else: that is what
// makes the seam inaudible. A plain encode shows several times the error in the first and last
// thousand samples, where the encoder saw silence instead of the loop continuing.
TEST(Mp3LoopEncoder, DecodesSampleAlignedWithNoExtraErrorAtTheEnds) {
    const Fft fft(kFrames);
    const PadSynth synth(fft, 44100);
    for (const int key : {0, 7}) {
        SCOPED_TRACE(key);
        const StereoBuffer loop =
            synth.render(padTimbres()[0], key, static_cast<std::uint64_t>(42 + key), -20.0);
        const DecodedAudio decoded = AudioDecoder::decode(
            Mp3LoopEncoder::encode(loop.left.data(), loop.right.data(), loop.frames(), 1, {}));
        ASSERT_EQ(decoded.audio.frames(), kFrames);
        EXPECT_EQ(decoded.sampleRate, 44100);
        EXPECT_EQ(decoded.channels, 2);

        const double middle = relativeError(loop, decoded.audio, kFrames / 4, 3 * kFrames / 4);
        // Sample-aligned: far below the error of being even one sample off.
        EXPECT_LT(middle, 0.1);
        EXPECT_LT(relativeError(loop, decoded.audio, 0, kEdge), 1.5 * middle);
        EXPECT_LT(relativeError(loop, decoded.audio, kFrames - kEdge, kFrames), 1.5 * middle);
    }
}

TEST(Mp3LoopEncoder, RefusesALoopShorterThanItsWrapAround) {
    StereoBuffer tiny;
    tiny.left.assign(100, 0.0f);
    tiny.right.assign(100, 0.0f);
    EXPECT_THROW(Mp3LoopEncoder::encode(tiny.left.data(), tiny.right.data(), tiny.frames(), 1, {}),
                 std::runtime_error);
}

TEST(AudioDecoder, RejectsBytesThatAreNoAudio) {
    const std::vector<unsigned char> junk(4096, 0x5A);
    EXPECT_THROW(AudioDecoder::decode(junk), std::runtime_error);
}

}  // namespace
}  // namespace velmora::soundlib
