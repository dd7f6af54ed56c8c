#pragma once

#include <array>
#include <cstdint>

#include "biquad_section.h"
#include "equalizer_design.h"
#include "filter_settings.h"

namespace velmora {

// One voice's eight-band equaliser, stereo. Bands at gain exactly 1 are not computed at all,
// so all gains 1 pass the signal bit for bit. Audio thread; no allocation.
class EqualizerFilter {
  public:
    void reset(const FilterSettings& settings, double sampleRate) noexcept;
    // Band gains (attributes 1 to 8); the wet mix is the chain's business. Takes effect at the
    // next process(); a band that starts working inherits the signal it has been passing, so
    // it does not start from silence.
    void setAttribute(int attribute, float value) noexcept;
    void process(StereoDouble* signal, std::uint32_t frames) noexcept;

  private:
    struct Band {
        EqualizerBandDesign design;
        std::array<BiquadHistory, kMaxBandSections> history{};
        float gain = 1.0f;
        bool dirty = false;
    };

    void redesign(Band& band, int index, bool wasIdentity) noexcept;

    std::array<Band, filter_attribute::kBandCount> m_bands{};
    // Last two input frames each band saw in the previous block: [band][older, newer].
    std::array<std::array<StereoDouble, 2>, filter_attribute::kBandCount> m_inputTail{};
    double m_sampleRate = 44100.0;
    bool m_anyDirty = false;
};

}  // namespace velmora
