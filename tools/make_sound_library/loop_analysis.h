#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "stereo_buffer.h"

namespace velmora::soundlib {

// What a decoded loop is measured for. Jumps compare the pair of windows that meets at the
// seam (end of file, then start) with every pair of neighbouring windows inside the file.
struct LoopMeasures {
    std::size_t frames = 0;
    double seamStep = 0.0;          // |first - last| sample, worst channel, full scale 1
    double largestInnerStep = 0.0;  // largest |x[n+1] - x[n]| inside the file
    double seamRoughness = 0.0;     // RMS second difference in a short window across the seam
    double largestInnerRoughness = 0.0;
    double medianInnerRoughness = 0.0;
    double seamLevelJumpDb = 0.0;  // level change between the windows around the seam
    double largestInnerLevelJumpDb = 0.0;
    double medianInnerLevelJumpDb = 0.0;
    double seamSpectralJumpDb = 0.0;  // RMS over bands of the band-level change
    double largestInnerSpectralJumpDb = 0.0;
    double medianInnerSpectralJumpDb = 0.0;
    int strongestPitchClass = -1;    // 0 = C .. 11 = B, by spectral energy
    double rootHz = 0.0;             // the strongest partial of the key's pitch class
    double rootCents = 0.0;          // its offset from equal temperament at A = 440 Hz
    double rmsDb = 0.0;              // dBFS over both channels
    double peakDb = 0.0;             // sample peak, dBFS
    double dcDb = 0.0;               // worst channel's mean, dBFS
    double centroidHz = 0.0;         // spectral centroid: how bright the loop is
    double stereoCorrelation = 0.0;  // 1 = mono, 0 = unrelated channels
};

class LoopAnalysis {
  public:
    static constexpr double kMaxRootCents = 3.0;
    static constexpr double kMaxPeakDb = -1.0;
    static constexpr double kMaxDcDb = -60.0;
    static constexpr double kMaxLevelSpreadDb = 1.0;  // each key from its timbre's mean
    // Windows: short for clicks, longer for level and spectrum.
    static constexpr std::size_t kRoughnessWindow = 128;
    static constexpr std::size_t kSpectrumWindow = 4096;

    // audio: at least four spectrum windows long. keyPitchClass: 0 = C .. 11 = B.
    static LoopMeasures measure(const StereoBuffer& audio, double sampleRate, int keyPitchClass);

    // One readable line per goal the loop misses; empty when it meets them all. The level
    // spread across keys is judged by the caller, who sees all keys of a timbre.
    static std::vector<std::string> goalFailures(const LoopMeasures& measures, int keyPitchClass);
};

}  // namespace velmora::soundlib
