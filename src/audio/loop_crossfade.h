#pragma once

#include <cstddef>
#include <cstdint>

#include "decoded_audio.h"

namespace velmora {

// How a loop sounds where its end meets its start, beside how it sounds inside.
struct SeamMeasures {
    float seamStep = 0.0f;          // largest |sample - previous| across the wrap, any channel
    float largestInnerStep = 0.0f;  // the same, largest anywhere inside the loop
    double loopRmsDb = 0.0;         // the whole loop's RMS
    // 100 ms RMS windows over the crossfaded stretch and the wrap, relative to loopRmsDb.
    double seamLowestDb = 0.0;
    double seamHighestDb = 0.0;
    // The same windows over the whole loop, for comparison: a pad moves by itself.
    double innerLowestDb = 0.0;
    double innerHighestDb = 0.0;
};

// Builds seamless loops from a stretch of a sustained recording. Pure; any thread; not real-time
// (allocates).
class LoopCrossfade {
  public:
    struct Settings {
        std::size_t loopFrames = 0;
        std::size_t fadeFrames = 0;
        // The loop may be shortened by up to this many frames to where the recording lines up
        // best with itself (covers a period of the lowest notes).
        std::size_t searchFrames = 0;
    };

    // A loop of about loopFrames (less by at most searchFrames) from `segment`, which must hold
    // loopFrames + fadeFrames frames: the head is crossfaded with what follows the loop's end,
    // so playing it round continues the recording without a step. The fade keeps the power
    // level: its gains follow how alike the two stretches are (equal gain when they match,
    // equal power when they are unrelated).
    static SampleBuffer make(const SampleBuffer& segment, const Settings& settings);

    // Measures the seam of a loop whose first `fadeFrames` were crossfaded.
    static SeamMeasures measure(const SampleBuffer& loop, std::uint32_t sampleRate,
                                std::size_t fadeFrames);
};

// The RMS of interleaved stereo over both channels, in dBFS (-200 for silence).
double stereoRmsDb(const float* samples, std::size_t frames);

}  // namespace velmora
