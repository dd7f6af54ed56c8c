#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace velmora {

// Where MidiOutput's sending thread hands a message: a MIDI system's port. Sending thread only,
// but for construction and stillConnected (UI thread, while the sending thread may send).
class MidiSink {
  public:
    using Clock = std::chrono::steady_clock;
    virtual ~MidiSink() = default;
    // One whole message, meant to reach the port at `when` (never earlier than now - lead()), of
    // lane `lane` (MidiOutput's: what a cancel takes back together).
    virtual void send(Clock::time_point when, const std::uint8_t* bytes, std::size_t size,
                      std::size_t lane) = 0;
    // Drops what the sink holds of `lane` still waiting for its moment: a stopped clock's pulses
    // already taken ahead do not go out after its Stop. A sink that sends at once holds none.
    virtual void cancel(std::size_t lane) noexcept { static_cast<void>(lane); }
    // How long before its moment a message is handed over: a sink that places messages on
    // their moment itself takes them ahead; one that sends at once takes them on the moment.
    virtual Clock::duration lead() const { return Clock::duration::zero(); }
    // False once the port no longer reaches its destination (it went and came back).
    virtual bool stillConnected() const { return true; }
};

}  // namespace velmora
