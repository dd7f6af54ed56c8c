#pragma once

#include <cstddef>
#include <vector>

namespace velmora {

// Encodes a periodic stereo loop as an MP3 file that a gapless decoder returns with exactly the
// loop's frame count and no damage at its ends, as the sound library stores its pads.
//
// An MP3 encoder sees silence before the first sample and after the last one, so a plain encode
// smears a step into both ends of the loop and the seam clicks. Here the encoder is fed the
// loop's end before its start and its start after its end, and the extra frames are declared as
// encoder delay and padding in the file's gapless header, so decoders drop them again.
// Any thread; blocking; no Qt, so the library generator uses it too.
class Mp3LoopEncoder {
  public:
    struct Settings {
        int sampleRate = 44100;
        int bitrateKbps = 192;
        int quality = 2;  // the encoder's algorithm quality, 0 best .. 9 fastest
    };

    // The loop's `frames` frames: sample i of the left channel at left[i * stride], of the right
    // at right[i * stride] (stride 1 for separate channels, 2 for interleaved ones). Throws
    // std::runtime_error when the encoder fails or the loop is too short to wrap.
    static std::vector<unsigned char> encode(const float* left, const float* right,
                                             std::size_t frames, std::size_t stride,
                                             const Settings& settings);

    // Extra loop frames fed before the start and after the end. The codec's filter bank and
    // overlapping transform reach about 1,700 samples; the header field limits the sum with the
    // encoder's own delay and padding to 4,095.
    static constexpr std::size_t kWrapFrames = 2048;
};

}  // namespace velmora
