/*
 * Records incoming MIDI in JACK's process callback and hands it to another thread through a ring
 * buffer. The callback packs each event into a fixed-size record; `take` drains the records and
 * rebuilds them as vectors. The ring buffer takes one writer and one reader at a time, so calls to
 * `take` must not overlap.
 */
#include "jack_midi_receiver.h"

#include <jack/midiport.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace velmora::test {
namespace {
constexpr std::size_t kQueueBytes = 1 << 20;
constexpr std::size_t kMaxMessage = 3;
struct Record {
    std::uint64_t microseconds;
    std::uint8_t length;
    std::uint8_t bytes[kMaxMessage];
};
}  // namespace

JackMidiReceiver::JackMidiReceiver(const std::string& clientName) {
    jack_status_t status{};
    m_client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (m_client == nullptr) return;
    m_port = jack_port_register(m_client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    m_queue = jack_ringbuffer_create(kQueueBytes);
    // The callback uses the port and the queue, so both are created before activation lets JACK
    // call it.
    jack_set_process_callback(m_client, &JackMidiReceiver::process, this);
    if (m_port == nullptr || jack_activate(m_client) != 0) {
        jack_client_close(m_client);
        m_client = nullptr;
    }
}

JackMidiReceiver::~JackMidiReceiver() {
    if (m_client != nullptr) {
        jack_deactivate(m_client);
        jack_client_close(m_client);
    }
    // Freed after the client is closed, when no callback can still write to it. A failed
    // activation leaves a queue but no client, hence the separate check.
    if (m_queue != nullptr) jack_ringbuffer_free(m_queue);
}

bool JackMidiReceiver::connected() const {
    return m_port != nullptr && jack_port_connected(m_port) > 0;
}

int JackMidiReceiver::process(jack_nframes_t frames, void* self) {
    auto* receiver = static_cast<JackMidiReceiver*>(self);
    void* buffer = jack_port_get_buffer(receiver->m_port, frames);
    // The cycle's own time on the steady clock, the events placed within it by their offsets.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto cycleUs = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    const jack_nframes_t rate = jack_get_sample_rate(receiver->m_client);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event{};
        if (jack_midi_event_get(&event, buffer, i) != 0) continue;
        Record record{};
        // Frame offset to microseconds: at 44100 Hz, offset 441 adds 10000. Widening to 64 bits
        // comes first, because a 32-bit product would overflow from offset 4295 on.
        record.microseconds =
            cycleUs + (rate > 0 ? std::uint64_t{event.time} * 1000000U / rate : 0);
        record.length = static_cast<std::uint8_t>(std::min<std::size_t>(event.size, kMaxMessage));
        std::memcpy(record.bytes, event.buffer, record.length);
        // Records go in whole or are dropped; waiting for space here would stall the JACK cycle.
        if (jack_ringbuffer_write_space(receiver->m_queue) >= sizeof record)
            jack_ringbuffer_write(receiver->m_queue, reinterpret_cast<const char*>(&record),
                                  sizeof record);
    }
    return 0;
}

std::vector<JackMidiReceiver::Received> JackMidiReceiver::take() {
    std::vector<Received> received;
    Record record{};
    while (m_queue != nullptr && jack_ringbuffer_read_space(m_queue) >= sizeof record) {
        jack_ringbuffer_read(m_queue, reinterpret_cast<char*>(&record), sizeof record);
        received.push_back({record.microseconds,
                            std::vector<std::uint8_t>(record.bytes, record.bytes + record.length)});
    }
    return received;
}

}  // namespace velmora::test
