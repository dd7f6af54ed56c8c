#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

// A JACK client with one MIDI output port, standing in for a pedal: what `send` is given goes
// out at the start of the next JACK cycle. Open while the object lives.
class JackMidiSender {
  public:
    explicit JackMidiSender(const std::string& clientName);
    ~JackMidiSender();
    JackMidiSender(const JackMidiSender&) = delete;
    JackMidiSender& operator=(const JackMidiSender&) = delete;

    bool ok() const { return m_client != nullptr; }
    // Whether some port listens to this one.
    bool connected() const;
    // "client:out", as JACK names the port.
    std::string portName() const;
    // Any thread. False when the queue is full.
    bool send(const std::vector<std::uint8_t>& message);
    // Messages written into JACK so far.
    std::uint64_t sent() const { return m_sent.load(); }

  private:
    static int process(jack_nframes_t frames, void* self);

    jack_client_t* m_client = nullptr;
    jack_port_t* m_port = nullptr;
    jack_ringbuffer_t* m_queue = nullptr;
    std::atomic<std::uint64_t> m_sent{0};
};

}  // namespace velmora::test
