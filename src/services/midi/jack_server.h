#pragma once

namespace velmora {

// Whether a JACK server answers now. Asked before a JACK client is made to list ports: the MIDI
// library's output client, made or asked while no server runs, leaks its buffers on every try.
// Never starts a server. UI thread.
class JackServer {
  public:
    static bool running();
};

}  // namespace velmora
