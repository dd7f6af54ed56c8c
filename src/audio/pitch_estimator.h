#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "decoded_audio.h"

namespace velmora {

// The pitch of a sustained pad against a named key. Pure; any thread; not real-time.
struct PitchEstimate {
    double fundamentalHz = 0.0;  // median over the frames measured
    // How far the pad lies from the key, in cents within an octave (-600 .. 600): a pad an
    // octave or two from the key's middle is still in the key.
    double centsFromKey = 0.0;
    std::size_t framesMeasured = 0;
};

class PitchEstimator {
  public:
    // Fundamentals looked for: the low end of a bass pad to the top of a bright one.
    static constexpr double kLowestHz = 50.0;
    static constexpr double kHighestHz = 1200.0;

    // Measures `seconds` from the middle of `audio` (interleaved stereo), frame by frame with
    // the normalised difference function, then takes the median, which ignores the frames a
    // swell or a passing note throws off. Nullopt when no frame has a clear period (noise,
    // silence). pitchClass: 0 = C .. 11 = B, tuned to A = 440 Hz.
    static std::optional<PitchEstimate> estimate(const SampleBuffer& audio,
                                                 std::uint32_t sampleRate, int pitchClass,
                                                 double seconds = 4.0);

    // Cents of `hz` from the nearest octave of the pitch class, -600 .. 600.
    static double centsFromPitchClass(double hz, int pitchClass);
};

}  // namespace velmora
