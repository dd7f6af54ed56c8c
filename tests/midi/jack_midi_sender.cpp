/*
 * Passes MIDI messages from the caller to JACK's process callback through a ring buffer, each
 * stored as one length byte followed by its bytes. `send` queues a message and returns at once;
 * the callback moves queued messages into the port's buffer on the following cycles. Atomic
 * counters let other threads read the callbacks' progress.
 */
#include "jack_midi_sender.h"

#include <jack/midiport.h>

#include <chrono>
#include <thread>

namespace velmora::test {
namespace {
constexpr std::size_t kQueueBytes = 1 << 18;
constexpr int kOpenTries = 20;
constexpr std::chrono::milliseconds kOpenRetry{50};
}  // namespace

JackMidiSender::JackMidiSender(const std::string& clientName) {
    // A name given up a moment ago is still being released by a busy server, which then fails
    // to open the new client under it; a pedal plugged back in simply tries again.
    for (int attempt = 0; attempt < kOpenTries && m_client == nullptr; ++attempt) {
        // Twenty tries have nineteen pauses between them, so the pauses add at most 950 ms.
        if (attempt > 0) std::this_thread::sleep_for(kOpenRetry);
        jack_status_t status{};
        m_client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    }
    if (m_client == nullptr) return;
    m_port = jack_port_register(m_client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    m_queue = jack_ringbuffer_create(kQueueBytes);
    jack_set_process_callback(m_client, &JackMidiSender::process, this);
    jack_set_xrun_callback(m_client, &JackMidiSender::xrun, this);
    if (m_port == nullptr || jack_activate(m_client) != 0) {
        jack_client_close(m_client);
        m_client = nullptr;
    }
}

JackMidiSender::~JackMidiSender() {
    if (m_client != nullptr) {
        jack_deactivate(m_client);
        jack_client_close(m_client);
    }
    if (m_queue != nullptr) jack_ringbuffer_free(m_queue);
}

bool JackMidiSender::connected() const {
    return m_port != nullptr && jack_port_connected(m_port) > 0;
}

std::string JackMidiSender::portName() const {
    return m_port != nullptr ? jack_port_name(m_port) : std::string();
}

bool JackMidiSender::send(const std::vector<std::uint8_t>& message) {
    // The length must fit in one byte, hence the limit of 255. {0xC0, 2} is queued as 02 C0 02.
    if (m_queue == nullptr || message.empty() || message.size() > 255) return false;
    if (jack_ringbuffer_write_space(m_queue) < message.size() + 1) return false;
    const auto length = static_cast<char>(message.size());
    jack_ringbuffer_write(m_queue, &length, 1);
    jack_ringbuffer_write(m_queue, reinterpret_cast<const char*>(message.data()), message.size());
    return true;
}

int JackMidiSender::xrun(void* self) {
    static_cast<JackMidiSender*>(self)->m_xruns.fetch_add(1);
    return 0;
}

int JackMidiSender::process(jack_nframes_t frames, void* self) {
    auto* sender = static_cast<JackMidiSender*>(self);
    void* buffer = jack_port_get_buffer(sender->m_port, frames);
    // JACK wants the output buffer cleared each cycle, even with nothing to send, before events
    // are written.
    jack_midi_clear_buffer(buffer);
    char length = 0;
    std::uint8_t bytes[255];
    // Peeking leaves the length byte queued, so either break below keeps the message intact for
    // the next cycle.
    while (jack_ringbuffer_peek(sender->m_queue, &length, 1) == 1) {
        // Plain char may be signed: without the unsigned step a length of 200 could become -56,
        // then a huge size.
        const auto size = static_cast<std::size_t>(static_cast<unsigned char>(length));
        // `send` writes length and bytes separately, so a cycle can fall between the two and see
        // only the length.
        if (jack_ringbuffer_read_space(sender->m_queue) < size + 1) break;
        // Leave the rest for the next cycle once this one's buffer is full.
        if (jack_midi_max_event_size(buffer) < size) break;
        jack_ringbuffer_read_advance(sender->m_queue, 1);
        jack_ringbuffer_read(sender->m_queue, reinterpret_cast<char*>(bytes), size);
        // Offset 0 puts each event at the start of the cycle, in queue order.
        jack_midi_event_write(buffer, 0, bytes, size);
        sender->m_sent.fetch_add(1);
    }
    return 0;
}

}  // namespace velmora::test
