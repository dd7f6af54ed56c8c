#pragma once

#include <cstddef>

#include "stereo_buffer.h"

namespace velmora::soundlib {

// Chooses where a periodic loop starts. Any point of a periodic loop joins seamlessly, so the
// start is free; like a sampler's loop finder, this picks a steady moment, where level and
// tone colour change least from the moment before to the moment after, rather than the middle
// of a swell. The start is also where playback begins, so it should not open on a peak.
class LoopPoint {
  public:
    static constexpr std::size_t kWindow = 4096;  // about 93 ms on each side
    static constexpr std::size_t kHop = 1024;

    // The frame index to start at. buffer: periodic, at least two windows long.
    static std::size_t steadiest(const StereoBuffer& buffer);

    // Rotates the loop so that `start` becomes its first frame.
    static void rotate(StereoBuffer& buffer, std::size_t start);
};

}  // namespace velmora::soundlib
