/*
 * Installs empty message handlers in ALSA and JACK, each where the build includes it; with
 * neither, keepOffTerminal does nothing.
 */
#include "audio_system_messages.h"

#ifdef VELMORA_HAS_ALSA
#include <alsa/asoundlib.h>
#endif
#ifdef VELMORA_HAS_JACK
#include <jack/jack.h>
#endif

namespace velmora {
namespace {

#ifdef VELMORA_HAS_ALSA
void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif
#ifdef VELMORA_HAS_JACK
void dropJackMessage(const char*) {}
#endif

}  // namespace

void AudioSystemMessages::keepOffTerminal() noexcept {
#ifdef VELMORA_HAS_ALSA
    snd_lib_error_set_handler(&dropAlsaMessage);
#endif
#ifdef VELMORA_HAS_JACK
    // JACK reports errors and information through separate handlers, so both are replaced.
    jack_set_error_function(&dropJackMessage);
    jack_set_info_function(&dropJackMessage);
#endif
}

}  // namespace velmora
