#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

// A JACK client with one MIDI input port, standing in for a keyboard or a drum machine: it
// keeps every message it receives with the moment its JACK cycle handed it over, in
// microseconds of std::chrono::steady_clock.
class JackMidiReceiver {
  public:
    struct Received {
        std::uint64_t microseconds = 0;
        std::vector<std::uint8_t> bytes;
    };

    explicit JackMidiReceiver(const std::string& clientName);
    ~JackMidiReceiver();
    JackMidiReceiver(const JackMidiReceiver&) = delete;
    JackMidiReceiver& operator=(const JackMidiReceiver&) = delete;

    bool ok() const { return m_client != nullptr; }
    bool connected() const;
    // UI thread: what arrived since the last call, oldest first.
    std::vector<Received> take();

  private:
    static int process(jack_nframes_t frames, void* self);

    jack_client_t* m_client = nullptr;
    jack_port_t* m_port = nullptr;
    jack_ringbuffer_t* m_queue = nullptr;
};

}  // namespace velmora::test
