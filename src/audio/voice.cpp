#include "voice.h"

#include <algorithm>
#include <cstring>

namespace velmora {

void Voice::start(const EngineCommand& play, double sampleRate) noexcept {
    m_handle = play.handle;
    m_audio = play.audio;
    m_position = 0;
    m_looping = play.looping;
    m_paused = play.flag;
    m_heard = false;
    m_stopIn = -1;
    m_volume.set(play.value);
    m_left.set(play.left);
    m_right.set(play.right);
    m_pauseGain.set(m_paused ? 0.0 : 1.0);
    m_filters.reset(play.filters, sampleRate);
}

void Voice::setVolume(double volume, std::uint32_t declickFrames) noexcept {
    m_volume.rampTo(volume, m_heard ? declickFrames : 0);
}

void Voice::fadeVolume(double target, std::uint32_t frames) noexcept { m_volume.rampTo(target, frames); }

void Voice::setPan(double left, double right, std::uint32_t declickFrames) noexcept {
    m_left.rampTo(left, m_heard ? declickFrames : 0);
    m_right.rampTo(right, m_heard ? declickFrames : 0);
}

void Voice::setPaused(bool paused, std::uint32_t declickFrames) noexcept {
    m_paused = paused;
    m_pauseGain.rampTo(paused ? 0.0 : 1.0, m_heard ? declickFrames : 0);
}

void Voice::setFilterAttribute(int slot, int attribute, float value) noexcept {
    m_filters.setAttribute(slot, attribute, value, m_heard);
}

void Voice::setFilters(const FilterChainSettings& settings) noexcept {
    for (int slot = 0; slot < settings.count; ++slot) {
        const FilterSettings& filter = settings.filters[static_cast<std::size_t>(slot)];
        for (int attribute = 0; attribute < FilterSettings::attributeCount(filter.type); ++attribute)
            m_filters.setAttribute(slot, attribute, filter.values[static_cast<std::size_t>(attribute)], m_heard);
    }
}

bool Voice::render(float* mix, std::uint32_t frames, float* scratch, float* dryScratch) noexcept {
    bool ends = false;
    std::uint32_t count = frames;
    if (m_stopIn >= 0 && m_stopIn <= static_cast<std::int64_t>(frames)) {
        count = static_cast<std::uint32_t>(m_stopIn);
        ends = true;
    }
    if (m_stopIn >= 0) m_stopIn -= count;

    const bool silentlyPaused = m_paused && !m_pauseGain.active();
    if (silentlyPaused || count == 0) {
        advanceRamps(count);
        return !ends;
    }

    // A pause holds the playback position from the frame its fade-out reaches silence.
    const std::uint32_t audible = m_paused ? std::min(count, m_pauseGain.remaining()) : count;
    const std::uint32_t produced = readSource(scratch, audible);
    if (produced < audible) ends = true;  // a one-shot sound ran out
    if (!m_filters.empty()) m_filters.process(scratch, produced, dryScratch);
    mixInto(mix, scratch, produced);
    if (!ends) advanceRamps(count - audible);
    m_heard = true;
    return !ends;
}

std::uint32_t Voice::readSource(float* destination, std::uint32_t frames) noexcept {
    const std::uint64_t length = m_audio->frames();
    const float* source = m_audio->samples.data();
    std::uint32_t written = 0;
    while (written < frames) {
        if (m_position >= length) {
            if (!m_looping || length == 0) break;
            m_position = 0;
        }
        const auto chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames - written, length - m_position));
        std::memcpy(destination + 2 * written, source + 2 * m_position, sizeof(float) * 2 * chunk);
        written += chunk;
        m_position += chunk;
    }
    return written;
}

void Voice::mixInto(float* mix, const float* source, std::uint32_t frames) noexcept {
    if (!m_volume.active() && !m_left.active() && !m_right.active() && !m_pauseGain.active()) {
        const double common = m_volume.current() * m_pauseGain.current();
        const auto left = static_cast<float>(common * m_left.current());
        const auto right = static_cast<float>(common * m_right.current());
        for (std::uint32_t i = 0; i < frames; ++i) {
            mix[2 * i] += source[2 * i] * left;
            mix[2 * i + 1] += source[2 * i + 1] * right;
        }
        return;
    }
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double common = m_volume.next(i) * m_pauseGain.next(i);
        mix[2 * i] += static_cast<float>(source[2 * i] * common * m_left.next(i));
        mix[2 * i + 1] += static_cast<float>(source[2 * i + 1] * common * m_right.next(i));
    }
    advanceRamps(frames);
}

void Voice::advanceRamps(std::uint32_t frames) noexcept {
    m_volume.advance(frames);
    m_left.advance(frames);
    m_right.advance(frames);
    m_pauseGain.advance(frames);
}

}  // namespace velmora
