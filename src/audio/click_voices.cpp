#include "audio/click_voices.h"

#include <algorithm>
#include <cmath>

namespace velmora {

// Full separation: each side keeps full level until the pan moves away from it, so the centre
// plays the click on both sides at full level and the extremes silence one side.
ClickVoices::Route ClickVoices::routeOf(double pan, int outputPair) noexcept {
    const double position = std::isnan(pan) ? 0.0 : std::clamp(pan, -1.0, 1.0);
    return Route{static_cast<float>(std::min(1.0, 1.0 - position)),
                 static_cast<float>(std::min(1.0, 1.0 + position)),
                 static_cast<std::uint32_t>(std::max(outputPair, 0))};
}

bool ClickVoices::plays(const ClickSoundSet* owner) const noexcept {
    return std::any_of(m_voices.begin(), m_voices.end(), [owner](const Voice& voice) {
        return voice.active && voice.owner == owner;
    });
}

ClickVoices::Voice& ClickVoices::slotForNewVoice() noexcept {
    Voice* slot = &m_voices[0];
    for (Voice& voice : m_voices) {
        if (!voice.active) return voice;
        if (voice.startFrame < slot->startFrame) slot = &voice;
    }
    return *slot;
}

}  // namespace velmora
