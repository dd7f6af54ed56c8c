#pragma once

namespace velmora {

// Where a tempo came from. Every source enters the stage session the same way; the source only
// tells who must not hear their own tempo back (a Link peer's tempo is not sent to the peers).
enum class TempoSource {
    typed,     // the tempo field, or its steps
    tapped,    // TAP on screen, a pedal or the remote
    recalled,  // a song of the setlist
    remote,    // the phone remote's tempo command
    pedal,     // a MIDI control
    linkPeer,  // a device sharing the Link session
};

}  // namespace velmora
