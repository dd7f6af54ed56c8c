#pragma once

#include <cstdint>

namespace velmora {

// One block of the output stream, as handed to every source inside the audio callback.
struct RenderBlock {
    float* interleavedStereo;  // frames * 2 samples, already holding what earlier sources wrote
    std::uint32_t frames;
    std::uint64_t firstFrame;  // stream frame index of the block's first frame
    std::uint32_t sampleRate;  // Hz
};

// A sound source summed into the engine's output after the mixer's voices (and after the
// engine's global volume, which it does not pass through). renderAdd runs on the audio thread:
// it must not lock, allocate, log, throw or do I/O.
class AudioSource {
  public:
    virtual ~AudioSource() = default;
    virtual void renderAdd(const RenderBlock& block) noexcept = 0;
};

}  // namespace velmora
