#pragma once

#include <string>

namespace velmora {

// An output device as the backend reports it. `id` is only meaningful to the engine that
// listed it, until that engine is shut down.
struct PlaybackDevice {
    int id = -1;
    std::string name;  // UTF-8
    bool isDefault = false;

    bool operator==(const PlaybackDevice&) const = default;
};

}  // namespace velmora
