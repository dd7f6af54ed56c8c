#pragma once

#include <optional>
#include <string>

namespace velmora {

// Whether a JACK port still feeds one of ours. A port that vanished and came back under the same
// name between two looks has lost its connections with it: the name alone cannot tell. The
// client that asks is opened on first use and never starts a JACK server. UI thread.
class JackPortLinks {
  public:
    JackPortLinks() = default;
    ~JackPortLinks();
    JackPortLinks(const JackPortLinks&) = delete;
    JackPortLinks& operator=(const JackPortLinks&) = delete;

    // True when `port` ("client:port") is connected to a port whose name ends in ":" +
    // `ourPort`; nullopt when JACK cannot be asked.
    std::optional<bool> feeds(const std::string& port, const std::string& ourPort);

  private:
    void* m_client = nullptr;  // jack_client_t
};

}  // namespace velmora
