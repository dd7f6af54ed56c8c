/*
 * Carries short MIDI messages from the sending thread to JACK's process callback, which writes
 * each one at its frame offset in the port's buffer. Send stamps a message with its lane's current
 * generation and puts it in a ring buffer; the callback moves it to a waiting array and holds it
 * there until the cycle in which it falls due. Cancel only raises the generation, and the callback
 * drops whatever carries an older one. Without JACK support compiled in, open yields nullptr and
 * the other methods do nothing.
 */
#include "services/midi/jack_midi_sink.h"

#ifdef VELMORA_HAS_JACK
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#endif

#include <algorithm>
#include <cstring>

#include "audio/realtime_section.h"

namespace velmora {

#ifdef VELMORA_HAS_JACK

namespace {
constexpr std::size_t kQueueEvents = 4096;
const char* const kClientName = "Velmora out";
const char* const kPortName = "Velmora MIDI out";

}  // namespace

struct JackMidiSink::Jack {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    jack_ringbuffer_t* queue = nullptr;
    std::uint32_t rate = 0;
};

JackMidiSink::JackMidiSink() : m_jack(std::make_unique<Jack>()) {}

// Each early return destroys the half-built sink, whose destructor releases whatever was made so
// far.
std::unique_ptr<JackMidiSink> JackMidiSink::open(const std::string& destination) {
    std::unique_ptr<JackMidiSink> sink(new JackMidiSink);
    Jack& jack = *sink->m_jack;
    jack_status_t status{};
    jack.client = jack_client_open(kClientName, JackNoStartServer, &status);
    if (jack.client == nullptr) return nullptr;
    jack.port =
        jack_port_register(jack.client, kPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    // JACK rounds the byte size up to a power of two, so the queue can hold somewhat more events
    // than asked for.
    jack.queue = jack_ringbuffer_create(kQueueEvents * sizeof(Event));
    jack.rate = jack_get_sample_rate(jack.client);
    if (jack.port == nullptr || jack.queue == nullptr || jack.rate == 0) return nullptr;
    // Port, queue and rate must be set by now: once the client is activated, the callback uses
    // them on JACK's thread.
    jack_set_process_callback(jack.client, &JackMidiSink::process, sink.get());
    if (jack_activate(jack.client) != 0) return nullptr;
    // JACK only connects ports of an active client, so this has to follow the activation.
    if (jack_connect(jack.client, jack_port_name(jack.port), destination.c_str()) != 0)
        return nullptr;
    sink->m_destination = destination;
    return sink;
}

JackMidiSink::~JackMidiSink() {
    if (m_jack->client != nullptr) {
        // Ends the callbacks first, so none can still be reading the queue when it is freed below.
        jack_deactivate(m_jack->client);
        jack_client_close(m_jack->client);
    }
    if (m_jack->queue != nullptr) jack_ringbuffer_free(m_jack->queue);
}

// The ring buffer is lock-free for one writer and one reader only, so calls must not overlap each
// other.
void JackMidiSink::send(Clock::time_point when, const std::uint8_t* bytes, std::size_t size,
                        std::size_t lane) {
    // An event has room for three bytes; anything longer is dropped without notice.
    if (size == 0 || size > 3) return;
    Event event;
    event.lane = static_cast<std::uint8_t>(std::min(lane, kLanes - 1));
    event.generation = m_generations[event.lane].load(std::memory_order_relaxed);
    // The callback compares this with the timeline's steady time, so both must count from the same
    // epoch.
    event.dueNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    event.size = static_cast<std::uint8_t>(size);
    std::memcpy(event.bytes.data(), bytes, size);
    // A full queue means JACK stopped taking messages; the message is lost, nothing waits.
    if (jack_ringbuffer_write_space(m_jack->queue) >= sizeof event)
        jack_ringbuffer_write(m_jack->queue, reinterpret_cast<const char*>(&event), sizeof event);
}

bool JackMidiSink::stillConnected() const {
    return m_jack->port != nullptr &&
           jack_port_connected_to(m_jack->port, m_destination.c_str()) != 0;
}

// The JACK thread. Events reach the destination in this cycle, at their frame: the cycle begins
// when the JACK thread wakes for it, as the destination's own cycle (right after ours) does; the
// wake-ups waver, so the cycles' frames are followed on a timeline.
int JackMidiSink::process(std::uint32_t frames, void* self) {
    const RealtimeSection section("MIDI out port");
    auto* sink = static_cast<JackMidiSink*>(self);
    Jack& jack = *sink->m_jack;
    Event event;
    // When the waiting array is full, the remaining events stay queued for a later cycle.
    while (sink->m_waitingCount < kWaiting &&
           jack_ringbuffer_read_space(jack.queue) >= sizeof event) {
        jack_ringbuffer_read(jack.queue, reinterpret_cast<char*>(&event), sizeof event);
        sink->m_waiting[sink->m_waitingCount++] = event;
    }
    void* buffer = jack_port_get_buffer(jack.port, frames);
    jack_midi_clear_buffer(buffer);
    OutputAnchor cycle;
    cycle.firstFrame = jack_last_frame_time(jack.client);
    cycle.renderedNs = HeardTimeline::steadyNow();
    cycle.sampleRate = jack.rate;
    cycle.realTime = true;
    cycle.block = ++sink->m_cycleCount;
    sink->m_cycles.add(cycle);
    const std::int64_t now = sink->m_cycles.steadyAt(cycle.firstFrame).value_or(cycle.renderedNs);
    // The first moment that belongs to the next cycle: 256 frames at 48000 Hz end about 5.33 ms
    // after now.
    const std::int64_t end = now + static_cast<std::int64_t>(frames) * 1000000000LL / jack.rate;
    std::uint32_t lastOffset = 0;
    // Events still to come are packed to the front in their order; kept never passes i, so no
    // unread event is overwritten.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < sink->m_waitingCount; ++i) {
        const Event& waiting = sink->m_waiting[i];
        // Taken back after it was handed over: dropped unsent.
        if (waiting.generation != sink->m_generations[waiting.lane].load(std::memory_order_acquire))
            continue;
        if (waiting.dueNs >= end) {
            sink->m_waiting[kept++] = waiting;
            continue;
        }
        // A message already late goes out on the cycle's first frame.
        const std::int64_t ahead = std::max<std::int64_t>(0, waiting.dueNs - now);
        // For example, 2 ms ahead at 48000 Hz gives frame 96.
        auto offset = static_cast<std::uint32_t>(ahead * jack.rate / 1000000000LL);
        // JACK takes a cycle's events in frame order; a message never overtakes one before it.
        offset = std::min(std::max(offset, lastOffset), frames - 1);
        if (jack_midi_event_write(buffer, offset, waiting.bytes.data(), waiting.size) == 0)
            lastOffset = offset;
    }
    sink->m_waitingCount = kept;
    return 0;
}

// Outdates the lane's events both in the queue and in the waiting array, without touching either;
// later sends carry the new number.
void JackMidiSink::cancel(std::size_t lane) noexcept {
    m_generations[std::min(lane, kLanes - 1)].fetch_add(1, std::memory_order_release);
}

#else

// Empty, but it must be a complete type for the unique_ptr to create and delete it.
struct JackMidiSink::Jack {};
JackMidiSink::JackMidiSink() : m_jack(std::make_unique<Jack>()) {}
std::unique_ptr<JackMidiSink> JackMidiSink::open(const std::string&) {
    return nullptr;
}
JackMidiSink::~JackMidiSink() = default;
void JackMidiSink::send(Clock::time_point, const std::uint8_t*, std::size_t, std::size_t) {}
void JackMidiSink::cancel(std::size_t) noexcept {}
bool JackMidiSink::stillConnected() const {
    return false;
}
int JackMidiSink::process(std::uint32_t, void*) {
    return 0;
}

#endif

}  // namespace velmora
