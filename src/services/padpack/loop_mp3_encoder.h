#pragma once

#include <QByteArray>
#include <cstdint>

#include "audio/decoded_audio.h"

namespace velmora {

// Encodes a loop as the library stores its pads: MP3 that a gapless decoder returns with the
// loop's exact frame count and undamaged ends. The encoder is fed the loop's end before its
// start and its start after its end, and those extra frames are declared as encoder delay and
// padding in the gapless header, so decoders drop them again and the seam stays seamless.
// Any thread; blocking. Throws std::runtime_error when the encoder fails.
class LoopMp3Encoder {
  public:
    static constexpr int kBitrateKbps = 192;
    static constexpr int kQuality = 2;  // LAME's algorithm quality, 0 best .. 9 fastest

    static QByteArray encode(const SampleBuffer& loop, std::uint32_t sampleRate);

    // The codec's filter bank and overlapping transform reach about 1,700 samples; the header
    // field limits the sum with the encoder's own delay and padding to 4,095.
    static constexpr std::size_t kWrapFrames = 2048;
};

}  // namespace velmora
