#include "services/midi/jack_server.h"

#include "audio/audio_system_messages.h"

#ifdef VELMORA_HAS_JACK
#include <jack/jack.h>
#endif

namespace velmora {

bool JackServer::running() {
#ifdef VELMORA_HAS_JACK
    // A server that is not there is an answer, not a message for the terminal.
    AudioSystemMessages::keepOffTerminal();
    jack_status_t status{};
    jack_client_t* client = jack_client_open("Velmora probe", JackNoStartServer, &status);
    if (client == nullptr) return false;
    jack_client_close(client);
    return true;
#else
    return false;
#endif
}

}  // namespace velmora
