#pragma once

#include <string>

namespace velmora {

// An output device as the backend reports it. `id` is only meaningful to the engine that
// listed it, until that engine is shut down.
struct PlaybackDevice {
    int id = -1;
    std::string name;  // UTF-8
    bool isDefault = false;
    // Outputs the program can address on it, 2 to 16: what the device reports, capped, or for a
    // sound server's mixing device, the channels of the server's default output.
    int outputChannels = 2;

    bool operator==(const PlaybackDevice&) const = default;
};

}  // namespace velmora
