#pragma once

#include <string>

namespace velmora {

// An output device as the audio engine lists it.
struct PlaybackDevice {
    int id = 0;              // the engine's identifier; a list may repeat one
    std::string name;        // as the system names it, possibly long
    bool isDefault = false;  // the system's default output

    bool operator==(const PlaybackDevice&) const = default;
};

}  // namespace velmora
