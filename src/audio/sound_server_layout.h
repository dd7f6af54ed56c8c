#pragma once

#include <chrono>
#include <optional>

namespace velmora {

// The outputs behind a desktop sound server's mixing device. That device tells ALSA it takes 32
// channels or more whatever it feeds, so the server itself is asked how many channels its
// default output has. Any thread; blocks for at most the timeout given (SoundServerProbe asks
// on a thread of its own, so the UI thread never waits that long).
class SoundServerLayout {
  public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{500};

    // Channels of the server's default output; nullopt when no server answers in time. Never
    // starts a server.
    static std::optional<int> defaultOutputChannels(
        std::chrono::milliseconds timeout = kDefaultTimeout);
};

}  // namespace velmora
