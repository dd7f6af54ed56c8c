#pragma once

#include <array>
#include <cstdint>

#include "biquad_section.h"
#include "filter_settings.h"

namespace velmora {

// One voice's resonant low-pass / high-pass / band-pass, stereo. A cut-off change on a voice
// that is already sounding glides there (a jump from 16 kHz to 2.5 kHz would thump); on a
// voice not yet heard it applies at once. Audio thread; no allocation.
class BiquadResonantFilter {
  public:
    void reset(const FilterSettings& settings, double sampleRate) noexcept;
    void setAttribute(int attribute, float value, bool glide) noexcept;
    void process(StereoDouble* signal, std::uint32_t frames) noexcept;

    // Cut-off the coefficients currently use (Hz).
    double currentFrequency() const noexcept { return m_frequency; }

  private:
    void updateCoefficients() noexcept;

    BiquadCoefficients m_coefficients;
    BiquadHistory m_history{};
    double m_sampleRate = 44100.0;
    int m_type = 0;
    double m_frequency = 16000.0;
    double m_targetFrequency = 16000.0;
    double m_resonance = 1.0;
    std::uint32_t m_glideStepsLeft = 0;
    std::uint32_t m_framesLeftInStep = 0;
    double m_glideRatio = 1.0;  // frequency factor per glide step
};

}  // namespace velmora
