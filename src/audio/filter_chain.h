#pragma once

#include <array>
#include <cstdint>
#include <variant>

#include "biquad_resonant_filter.h"
#include "equalizer_filter.h"
#include "filter_settings.h"

namespace velmora {

// The filters of one voice, run in slot order on the voice's own signal before its volume and
// pan. Audio thread; no allocation.
class FilterChain {
  public:
    void reset(const FilterChainSettings& settings, double sampleRate) noexcept;
    bool empty() const noexcept { return m_count == 0; }

    // `value` is already clamped. `glide`: the voice has been heard, so changes are smoothed
    // where the filter can.
    void setAttribute(int slot, int attribute, float value, bool glide) noexcept;

    // `signal` and `dry` hold at least `frames` frames each; `dry` is used only for a partial
    // wet mix.
    void process(float* interleavedStereo, std::uint32_t frames, StereoDouble* signal,
                 StereoDouble* dry) noexcept;

  private:
    struct Slot {
        std::variant<std::monostate, EqualizerFilter, BiquadResonantFilter> filter;
        float wet = 1.0f;
    };
    std::array<Slot, kMaxFiltersPerSound> m_slots{};
    int m_count = 0;
};

}  // namespace velmora
