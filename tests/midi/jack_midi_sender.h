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
    // Cycles the server reported late so far. A late cycle may not reach every client, and
    // the MIDI written in it is then lost on the way: no listener can hear it.
    std::uint64_t xruns() const { return m_xruns.load(); }

  private:
    static int process(jack_nframes_t frames, void* self);
    static int xrun(void* self);

    jack_client_t* m_client = nullptr;
    jack_port_t* m_port = nullptr;
    jack_ringbuffer_t* m_queue = nullptr;
    std::atomic<std::uint64_t> m_sent{0};
    std::atomic<std::uint64_t> m_xruns{0};
};

}  // namespace velmora::test
