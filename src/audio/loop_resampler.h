#pragma once

#include <cstdint>
#include "decoded_audio.h"

namespace velmora {

// Converts interleaved stereo float from one rate to another with libsoxr (high quality). The
// sound is treated as one period of a loop: the converter sees the end before the start and
// the start after the end, so the seam stays as smooth as in the original. Any thread.
// Throws AudioEngineError when the converter fails.
SampleBuffer resampleStereoLoop(const SampleBuffer& samples, std::uint32_t fromRate,
                                std::uint32_t toRate);

}  // namespace velmora
