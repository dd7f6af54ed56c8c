#pragma once

#include <cstddef>
#include <vector>

namespace velmora::soundlib {

// Planar stereo audio, samples as floats in [-1, 1] full scale.
struct StereoBuffer {
    std::vector<float> left;
    std::vector<float> right;

    std::size_t frames() const { return left.size(); }
};

}  // namespace velmora::soundlib
