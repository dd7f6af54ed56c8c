#include "pad_player.h"

#include <algorithm>
#include <cmath>

#include "audio_engine.h"

namespace velmora {

bool PadPlayer::sounding() const {
    return m_voice && m_engine.isValidVoiceHandle(*m_voice);
}

VoiceHandle PadPlayer::start(SoundHandle sound, VoiceHandle follow, double fadeInSeconds) {
    VoiceStart start;
    start.follow = follow;
    start.fadeInSeconds = fadeInSeconds;
    start.volume = m_volume;
    start.left = m_routing.left;
    start.right = m_routing.right;
    start.outputPair = m_routing.outputPair;
    start.filters = m_tone.filters();
    start.looping = true;
    m_voice = m_engine.start(sound, start);
    return *m_voice;
}

// The voice is let go of only once the engine has the command: a refused one (a full queue)
// leaves it the pad's, so the next fade or stop still reaches it.
void PadPlayer::fadeOut(double seconds) {
    if (sounding()) m_engine.fadeOutAndStop(*m_voice, seconds);
    m_voice.reset();
}

void PadPlayer::stop() {
    if (sounding()) m_engine.stop(*m_voice);
    m_voice.reset();
}

void PadPlayer::setVolume(double volume) {
    m_volume = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 0.0;
    if (sounding()) m_engine.setVolume(*m_voice, m_volume);
}

void PadPlayer::setRouting(const PadRouting& routing) {
    m_routing = routing;
    // Volume, sides and pair in one command: the pad glides to its new outputs without a gap.
    if (sounding())
        m_engine.setMix(*m_voice, m_volume, m_routing.left, m_routing.right, m_routing.outputPair);
}

void PadPlayer::setTone(const PadTone& tone) {
    m_tone = tone;
    m_tone.lowCut = std::isfinite(tone.lowCut) ? std::clamp(tone.lowCut, 0.0, 1.0) : 0.0;
    if (sounding()) m_engine.setVoiceFilters(*m_voice, m_tone.filters());
}

}  // namespace velmora
