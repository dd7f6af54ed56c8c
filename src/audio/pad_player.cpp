#include "pad_player.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "audio_engine.h"

namespace velmora {

bool PadPlayer::sounding() const {
    return m_voice && m_engine.isValidVoiceHandle(*m_voice);
}

VoiceHandle PadPlayer::start(SoundHandle sound) {
    VoiceStart start;
    start.volume = m_volume;
    start.left = m_routing.left;
    start.right = m_routing.right;
    start.filters = m_tone.filters();
    start.looping = true;
    m_voice = m_engine.start(sound, start);
    return *m_voice;
}

void PadPlayer::fadeOut() {
    const std::optional<VoiceHandle> voice = std::exchange(m_voice, std::nullopt);
    if (voice && m_engine.isValidVoiceHandle(*voice)) m_engine.fadeOutAndStop(*voice, kFadeSeconds);
}

void PadPlayer::stop() {
    const std::optional<VoiceHandle> voice = std::exchange(m_voice, std::nullopt);
    if (voice && m_engine.isValidVoiceHandle(*voice)) m_engine.stop(*voice);
}

void PadPlayer::setVolume(double volume) {
    m_volume = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 0.0;
    if (sounding()) m_engine.setVolume(*m_voice, m_volume);
}

void PadPlayer::setRouting(const PadRouting& routing) {
    m_routing = routing;
    // Volume and sides in one command: the pad glides to its new sides without a gap.
    if (sounding()) m_engine.setMix(*m_voice, m_volume, m_routing.left, m_routing.right);
}

void PadPlayer::setTone(const PadTone& tone) {
    m_tone = tone;
    m_tone.lowCut = std::isfinite(tone.lowCut) ? std::clamp(tone.lowCut, 0.0, 1.0) : 0.0;
    if (sounding()) m_engine.setVoiceFilters(*m_voice, m_tone.filters());
}

}  // namespace velmora
