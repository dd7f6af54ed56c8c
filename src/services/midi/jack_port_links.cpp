/*
 * Answers whether a JACK port is connected to a port with a given short name, through a client
 * that the first question opens and the destructor closes.
 */
#include "services/midi/jack_port_links.h"

#ifdef VELMORA_HAS_JACK
#include <jack/jack.h>
#endif

namespace velmora {

#ifdef VELMORA_HAS_JACK

namespace {

jack_client_t* asClient(void* client) {
    return static_cast<jack_client_t*>(client);
}

}  // namespace

JackPortLinks::~JackPortLinks() {
    if (m_client) jack_client_close(asClient(m_client));
}

std::optional<bool> JackPortLinks::feeds(const std::string& port, const std::string& ourPort) {
    if (!m_client) {
        jack_status_t status{};
        m_client = jack_client_open("Velmora links", JackNoStartServer, &status);
        // The client stays null after a failed open, so the next call tries again.
        if (!m_client) return std::nullopt;
    }
    jack_port_t* source = jack_port_by_name(asClient(m_client), port.c_str());
    if (!source) return false;
    const char** connections = jack_port_get_all_connections(asClient(m_client), source);
    // JACK returns null rather than an empty list when nothing is connected.
    if (!connections) return false;
    // With the colon, "out" matches "synth:out" but not "synth:midi out".
    const std::string suffix = ":" + ourPort;
    bool linked = false;
    for (const char** name = connections; *name; ++name) {
        const std::string connected(*name);
        if (connected.size() >= suffix.size() &&
            connected.compare(connected.size() - suffix.size(), suffix.size(), suffix) == 0)
            linked = true;
    }
    // The list is the caller's to release, with JACK's own free.
    jack_free(connections);
    return linked;
}

#else

JackPortLinks::~JackPortLinks() = default;

std::optional<bool> JackPortLinks::feeds(const std::string&, const std::string&) {
    return std::nullopt;
}

#endif

}  // namespace velmora
