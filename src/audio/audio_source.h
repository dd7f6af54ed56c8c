#pragma once

#include <cstdint>

namespace velmora {

// One block of the output stream, as handed to every source inside the audio callback. The
// device's outputs come in pairs (1+2, 3+4, ...), each pair an interleaved stereo buffer of
// frames * 2 samples already holding what earlier sources wrote.
struct RenderBlock {
    float* interleavedStereo;  // the first pair
    std::uint32_t frames;
    std::uint64_t firstFrame;       // stream frame index of the block's first frame
    std::uint32_t sampleRate;       // Hz
    float* const* pairs = nullptr;  // every pair, the first included; null: the first pair only
    std::uint32_t pairCount = 1;

    // The buffer of output pair `index` (0: outputs 1+2); a pair the device lacks gives the
    // first, so a source routed beyond the device is still heard rather than lost.
    float* pair(std::uint32_t index) const noexcept {
        return pairs != nullptr && index < pairCount ? pairs[index] : interleavedStereo;
    }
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
