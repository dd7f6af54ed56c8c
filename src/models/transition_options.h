#pragma once

namespace velmora {

// How one song gives way to the next on stage. Stored with the preferences, not per song; all
// off by default, which keeps recalls immediate and the pad restarting from its loop's start.
struct TransitionOptions {
    // "Troca no tempo 1": with the click running, a recall waits for the next bar line.
    bool changeOnDownbeat = false;
    // "Pad contínuo": a recall in the sounding key and timbre keeps the pad's voice, and a new
    // key takes up the old one's place in its loop.
    bool keepPad = false;
    // "Contagem": the first bar after START is counted aloud on the click's outputs.
    bool countIn = false;

    bool operator==(const TransitionOptions&) const = default;
};

}  // namespace velmora
