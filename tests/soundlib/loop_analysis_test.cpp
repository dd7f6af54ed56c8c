#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "loop_analysis.h"

namespace velmora::soundlib {
namespace {

constexpr double kRate = 44100.0;
constexpr std::size_t kFrames = std::size_t{1} << 16;
constexpr double kBinHz = kRate / kFrames;
constexpr int kPitchClassA = 9;

// A on A3 with its octave and fifth, each on a whole number of cycles per loop so the fixture
// is a clean loop: bin 327 is 220.06 Hz, half a cent sharp.
StereoBuffer toneLoop(double rootBin, double amplitude = 0.3) {
    StereoBuffer b;
    b.left.resize(kFrames);
    b.right.resize(kFrames);
    for (std::size_t n = 0; n < kFrames; ++n) {
        const double t = 2.0 * std::numbers::pi * static_cast<double>(n) / kFrames;
        const double root = std::sin(rootBin * t);
        const double octave = 0.4 * std::sin(2 * rootBin * t + 1.0);
        const double fifth = 0.3 * std::sin(std::round(rootBin * 1.5) * t + 2.0);
        b.left[n] = static_cast<float>(amplitude * (root + octave + fifth));
        b.right[n] = static_cast<float>(amplitude * (root + octave - fifth));
    }
    return b;
}

void scaleRamp(StereoBuffer& b, double from, double to) {
    for (std::size_t n = 0; n < kFrames; ++n) {
        const double g = from + (to - from) * static_cast<double>(n) / kFrames;
        b.left[n] = static_cast<float>(b.left[n] * g);
        b.right[n] = static_cast<float>(b.right[n] * g);
    }
}

struct FaultCase {
    const char* name;
    std::function<StereoBuffer()> make;
    int keyPitchClass;
    const char* expectedFailure;  // nullptr: a clean loop
};

std::string caseName(const ::testing::TestParamInfo<FaultCase>& param) {
    return param.param.name;
}

class LoopAnalysisFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LoopAnalysisFaults, FlagsExactlyTheFaultPlanted) {
    const FaultCase& c = GetParam();
    const LoopMeasures m = LoopAnalysis::measure(c.make(), kRate, c.keyPitchClass);
    const auto failures = LoopAnalysis::goalFailures(m, c.keyPitchClass);
    std::string all;
    for (const auto& f : failures) all += f + "; ";
    if (!c.expectedFailure) {
        EXPECT_TRUE(failures.empty()) << all;
    } else {
        EXPECT_NE(all.find(c.expectedFailure), std::string::npos) << "got: " << all;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LoopAnalysisFaults,
    ::testing::Values(
        FaultCase{"clean", [] { return toneLoop(327); }, kPitchClassA, nullptr},
        // A quarter cycle past whole: the waveform breaks where the loop wraps.
        FaultCase{"brokenSeam", [] { return toneLoop(327.25); }, kPitchClassA, "seam step"},
        FaultCase{"clickAtSeam",
                  [] {
                      auto b = toneLoop(327);
                      for (std::size_t i = 0; i < 8; ++i) b.left[i] += 0.05f * ((i % 2) ? 1 : -1);
                      return b;
                  },
                  kPitchClassA, "click at the seam"},
        // Fades across the file, so the level jumps back up only where the loop wraps.
        FaultCase{"levelJump",
                  [] {
                      auto b = toneLoop(327);
                      scaleRamp(b, 1.0, 0.4);
                      return b;
                  },
                  kPitchClassA, "level jumps"},
        FaultCase{"spectralJump",
                  [] {
                      auto b = toneLoop(327);
                      // A bright partial that swells in over the loop and vanishes at the wrap.
                      for (std::size_t n = 0; n < kFrames; ++n) {
                          const double ramp = static_cast<double>(n) / kFrames;
                          const double cycle =
                              2.0 * std::numbers::pi * static_cast<double>(n) / kFrames;
                          const auto v = static_cast<float>(0.05 * ramp * std::sin(4500 * cycle));
                          b.left[n] += v;
                          b.right[n] += v;
                      }
                      return b;
                  },
                  kPitchClassA, "spectrum jumps"},
        // 220 * 2^(6/1200) Hz lies on bin 328: a periodic tone 5.8 cents sharp.
        FaultCase{"detuned", [] { return toneLoop(328); }, kPitchClassA, "cents from equal"},
        FaultCase{"wrongKey", [] { return toneLoop(327); }, 4, "strongest pitch class is 9"},
        FaultCase{"hotPeak", [] { return toneLoop(327, 0.55); }, kPitchClassA, "peak"},
        FaultCase{"dcOffset",
                  [] {
                      auto b = toneLoop(327);
                      for (auto& v : b.right) v += 0.01f;
                      return b;
                  },
                  kPitchClassA, "DC offset"}),
    caseName);

TEST(LoopAnalysis, MeasuresLevelTuningAndImage) {
    const LoopMeasures m = LoopAnalysis::measure(toneLoop(327), kRate, kPitchClassA);
    EXPECT_EQ(m.frames, kFrames);
    EXPECT_NEAR(m.rootHz, 327 * kBinHz, 0.01);
    EXPECT_NEAR(m.rootCents, 1200 * std::log2(327 * kBinHz / 220.0), 0.05);
    // Three sines of amplitudes 0.3, 0.12, 0.09: RMS sqrt(sum a^2 / 2).
    EXPECT_NEAR(m.rmsDb, 20 * std::log10(std::sqrt((0.09 + 0.0144 + 0.0081) / 2)), 0.01);
    EXPECT_LT(m.stereoCorrelation, 0.99);
    EXPECT_GT(m.stereoCorrelation, 0.8);
}

}  // namespace
}  // namespace velmora::soundlib
