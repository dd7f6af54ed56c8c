/*
 * Runs the gain bands one after another over a block of stereo frames, in place, so a band works
 * on what the bands before it produced. Setting a gain only marks its band; the filter sections
 * are designed again at the start of the next process(), and m_anyDirty spares that scan when
 * nothing changed. For each band m_inputTail keeps the last two input frames, which give a band
 * that begins to work a fitting past.
 */
#include "equalizer_filter.h"

namespace velmora {

void EqualizerFilter::reset(const FilterSettings& settings, double sampleRate) noexcept {
    m_sampleRate = sampleRate;
    m_inputTail = {};
    for (int i = 0; i < filter_attribute::kBandCount; ++i) {
        Band& band = m_bands[static_cast<std::size_t>(i)];
        band.gain = settings.values[static_cast<std::size_t>(filter_attribute::kFirstBand + i)];
        band.history = {};
        band.dirty = false;
        band.design = designEqualizerBand(i, band.gain, m_sampleRate);
    }
    m_anyDirty = false;
}

void EqualizerFilter::setAttribute(int attribute, float value) noexcept {
    const int index = attribute - filter_attribute::kFirstBand;
    if (index < 0 || index >= filter_attribute::kBandCount) return;
    Band& band = m_bands[static_cast<std::size_t>(index)];
    if (band.gain == value) return;
    band.gain = value;
    band.dirty = true;
    m_anyDirty = true;
}

void EqualizerFilter::redesign(Band& band, int index, bool wasIdentity) noexcept {
    band.design = designEqualizerBand(index, band.gain, m_sampleRate);
    band.dirty = false;
    // A band that was already filtering keeps its running history, and one that still has no
    // sections needs none.
    if (!wasIdentity || band.design.sectionCount == 0) return;
    // Until now the band passed its input unchanged, so every section's history is that input.
    const auto& tail = m_inputTail[static_cast<std::size_t>(index)];
    for (auto& history : band.history) history.primeAsIdentity(tail[0], tail[1]);
}

void EqualizerFilter::process(StereoDouble* signal, std::uint32_t frames) noexcept {
    if (m_anyDirty) {
        for (int i = 0; i < filter_attribute::kBandCount; ++i) {
            Band& band = m_bands[static_cast<std::size_t>(i)];
            if (band.dirty) redesign(band, i, band.design.sectionCount == 0);
        }
        m_anyDirty = false;
    }
    if (frames == 0) return;

    for (std::size_t i = 0; i < m_bands.size(); ++i) {
        Band& band = m_bands[i];
        auto& tail = m_inputTail[i];
        // Remember the band's input tail before it is overwritten, in case the band wakes up.
        const StereoDouble newer = signal[frames - 1];
        // With a one-frame block the older frame is the newest of the block before, so the tail
        // still holds two consecutive frames.
        const StereoDouble older = frames >= 2 ? signal[frames - 2] : tail[1];
        tail = {older, newer};
        const auto& sections = band.design.sections;
        auto& history = band.history;
        int s = 0;
        // Three sections, for example, run as the pair 0 and 1 and then section 2 alone; with no
        // sections neither call happens and the signal stays as it is.
        for (; s + 2 <= band.design.sectionCount; s += 2)
            processBiquadPair(sections[static_cast<std::size_t>(s)],
                              history[static_cast<std::size_t>(s)],
                              sections[static_cast<std::size_t>(s + 1)],
                              history[static_cast<std::size_t>(s + 1)], signal, frames);
        if (s < band.design.sectionCount)
            processBiquad(sections[static_cast<std::size_t>(s)],
                          history[static_cast<std::size_t>(s)], signal, frames);
    }
}

}  // namespace velmora
