#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Turns the bytes of a click recording (WAV, or anything else libsndfile reads) into mono float
// samples at the rate the clicks are rendered at. UI thread (or any thread but the audio one): it
// allocates and may resample.
class ClickSoundDecoder {
  public:
    // A click longer than this is cut: clicks are tens of milliseconds, and the cap keeps a wrong
    // file from tying up memory the audio thread holds on to.
    static constexpr double kMaxSeconds = 2.0;

    struct Result {
        std::vector<float> samples;  // mono, at targetRate; empty on error or for an empty file
        std::string error;           // empty on success
        bool ok() const { return error.empty(); }
    };

    // targetRate in Hz (> 0). Channels are averaged; NaN and infinite samples become 0.
    static Result decode(std::string_view bytes, std::uint32_t targetRate);
};

}  // namespace velmora
