#pragma once

#include <bitset>
#include <cstddef>

#include "models/app_config.h"

namespace velmora {

// What the audio core must be sent to go from one configuration to another: one send per
// audible value that changed, found field by field. The tempo, the key, the pad folder and
// whether the click runs are left out: the operations that change them send them.
class AudibleChanges {
  public:
    enum Send : std::size_t {
        clickMetre,
        clickAccent,
        // The division of the beat and its level: taken from the next beat, no restart.
        clickSubdivision,
        clickSound,
        clickLevel,
        clickRoute,
        padLevel,
        padRoute,
        padTone,
        // The master level reaches both sources: the click is mixed at its own level times the
        // master (`clickLevel`), the pad through the engine's global volume.
        masterLevel,
        kSendCount
    };

    static AudibleChanges between(const AppConfig& sent, const AppConfig& next);
    // Everything, for a configuration sent for the first time.
    static AudibleChanges all();

    bool has(Send send) const { return m_sends[send]; }
    bool any() const { return m_sends.any(); }
    bool touchesClick() const;
    // A new metre, accent or sound: the running click starts again from its first beat.
    bool restartsClick() const;

  private:
    std::bitset<kSendCount> m_sends;
};

}  // namespace velmora
