#pragma once

#include <cstdint>

#include "fft.h"
#include "pad_timbre.h"
#include "stereo_buffer.h"

namespace velmora::soundlib {

// Renders one key of a timbre as a loop whose length is the FFT size. Every partial is built in
// the frequency domain on the loop's own bins and every motion completes whole cycles, so the
// loop is periodic by construction: its last sample flows into its first like any other pair.
// Const and thread-safe: several keys may render at once on one synth.
class PadSynth {
  public:
    PadSynth(const Fft& fft, double sampleRate) : m_fft(fft), m_sampleRate(sampleRate) {}

    // semitoneFromC: 0 (C) .. 11 (B). The loop is scaled to targetRmsDb (dBFS, both channels).
    StereoBuffer render(const PadTimbre& timbre, int semitoneFromC, std::uint64_t seed,
                        double targetRmsDb) const;

    // Frequency of the key's root in this timbre, equal temperament at A = 440 Hz.
    static double rootFrequency(const PadTimbre& timbre, int semitoneFromC);

  private:
    const Fft& m_fft;
    double m_sampleRate;
};

}  // namespace velmora::soundlib
