#pragma once

#include <cstdint>
#include <vector>

namespace velmora {

// A whole sound in memory: interleaved stereo float at `sampleRate`. Immutable once handed to
// the engine; the audio thread reads it without locks, so it must outlive every voice using it.
struct DecodedAudio {
    std::vector<float> samples;  // frames() * 2 values, left then right
    std::uint32_t sampleRate = 0;

    std::uint64_t frames() const { return samples.size() / 2; }
};

}  // namespace velmora
