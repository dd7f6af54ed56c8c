#pragma once

#include <string>
#include <vector>

#include "stereo_buffer.h"

namespace velmora::soundlib {

struct DecodedAudio {
    StereoBuffer audio;  // a mono file is copied to both channels
    int sampleRate = 0;
    int channels = 0;  // as stored in the file
};

// Decodes a whole compressed or PCM file held in memory through libsndfile (gapless for MP3).
class AudioDecoder {
  public:
    // Throws std::runtime_error with libsndfile's message when the bytes cannot be decoded.
    static DecodedAudio decode(const std::vector<unsigned char>& bytes);
};

}  // namespace velmora::soundlib
