/*
 * Passes one voice's block through its slots: float samples are widened to StereoDouble frames,
 * the slots in use filter them in place, and the result is narrowed back into the same buffer.
 * reset() picks the filter type for each slot, and the later calls find it again by asking the
 * variant for each type in turn. Slots from m_count on may still hold an earlier filter, but
 * neither call reaches them.
 */
#include "filter_chain.h"

#include <algorithm>

namespace velmora {

void FilterChain::reset(const FilterChainSettings& settings, double sampleRate) noexcept {
    m_count = std::clamp(settings.count, 0, kMaxFiltersPerSound);
    for (int i = 0; i < m_count; ++i) {
        const FilterSettings& source = settings.filters[static_cast<std::size_t>(i)];
        Slot& slot = m_slots[static_cast<std::size_t>(i)];
        slot.wet = source.values[filter_attribute::kWet];
        switch (source.type) {
            case FilterType::equalizer:
                slot.filter.emplace<EqualizerFilter>().reset(source, sampleRate);
                break;
            case FilterType::biquadResonant:
                slot.filter.emplace<BiquadResonantFilter>().reset(source, sampleRate);
                break;
            case FilterType::none:
                slot.filter.emplace<std::monostate>();
                break;
        }
    }
}

void FilterChain::setAttribute(int slotIndex, int attribute, float value, bool glide) noexcept {
    if (slotIndex < 0 || slotIndex >= m_count) return;
    Slot& slot = m_slots[static_cast<std::size_t>(slotIndex)];
    if (attribute == filter_attribute::kWet) {
        slot.wet = value;
        return;
    }
    if (auto* eq = std::get_if<EqualizerFilter>(&slot.filter)) eq->setAttribute(attribute, value);
    if (auto* bq = std::get_if<BiquadResonantFilter>(&slot.filter))
        bq->setAttribute(attribute, value, glide);
}

void FilterChain::process(float* samples, std::uint32_t frames, StereoDouble* signal,
                          StereoDouble* dry) noexcept {
    widenFrames(samples, signal, frames);
    for (int i = 0; i < m_count; ++i) {
        Slot& slot = m_slots[static_cast<std::size_t>(i)];
        const bool partial = slot.wet < 1.0f;
        // The filters overwrite signal, so the unfiltered frames must be saved first; a fully wet
        // slot skips both this copy and the mix.
        if (partial) std::copy(signal, signal + frames, dry);
        if (auto* eq = std::get_if<EqualizerFilter>(&slot.filter)) eq->process(signal, frames);
        if (auto* bq = std::get_if<BiquadResonantFilter>(&slot.filter)) bq->process(signal, frames);
        if (!partial) continue;
        const StereoDouble wet = {slot.wet, slot.wet};
        // The wet share moves the result from dry towards filtered: dry 1.0, filtered 0.6 and wet
        // 0.25 give 1.0 + 0.25 * (0.6 - 1.0) = 0.9.
        for (std::uint32_t f = 0; f < frames; ++f) signal[f] = dry[f] + wet * (signal[f] - dry[f]);
    }
    narrowFrames(signal, samples, frames);
}

}  // namespace velmora
