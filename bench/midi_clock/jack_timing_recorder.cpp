// A JACK client standing in for the band's gear and for the ear at the same time: every MIDI
// message it receives is printed with its JACK frame, and the audio reaching its input is
// written to a file whose first sample's frame is printed, so both can be compared on JACK's
// one clock, to the sample.
//
//   jack_timing_recorder CLIENT_NAME AUDIO_FILE
//
// Ports: CLIENT_NAME:in (MIDI) and CLIENT_NAME:audio (one channel, raw float32 in AUDIO_FILE).
// Lines on stdout:
//   ready                              the ports exist and the client runs
//   audio <frame>                      the frame of the file's first sample
//   midi <frame> <hex bytes>           a message and the frame it is placed on
//   gap <frame> <expected frame>       a cycle that did not follow the one before
//   clock <frame> <cycle us> <jack us> <mono ns> <raw ns> <playback latency>
//                                      once a second: a cycle's first frame and its time on
//                                      JACK's clock (smoothed by JACK), then JACK's clock, the
//                                      monotonic and the raw clock read together, and the
//                                      playback latency of the first physical output (frames)
// SIGINT or SIGTERM ends it after everything received has been written.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMidiQueueBytes = 1 << 20;
// Ten seconds of audio: the writer falls that far behind only when the disk stalls.
constexpr std::size_t kAudioQueueBytes = 44100 * 10 * sizeof(float);
constexpr std::size_t kMaxMessage = 3;

enum class Kind : std::uint8_t { midi, gap, clock, audioStart };

struct Record {
    Kind kind;
    std::uint8_t length;
    std::uint8_t bytes[kMaxMessage];
    std::uint32_t frame;
    std::uint32_t other;
    std::uint64_t jackUs;
    std::uint64_t jackNowUs;
    std::int64_t monoNs;
    std::int64_t rawNs;
};

std::atomic<bool> g_stop{false};

struct State {
    jack_client_t* client = nullptr;
    jack_port_t* midi = nullptr;
    jack_port_t* audio = nullptr;
    jack_ringbuffer_t* records = nullptr;
    jack_ringbuffer_t* samples = nullptr;
    bool started = false;
    jack_nframes_t nextFrame = 0;
    jack_nframes_t lastClock = 0;
    std::atomic<std::uint32_t> lostSamples{0};
};

std::int64_t nowNs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void push(State& state, const Record& record) {
    if (jack_ringbuffer_write_space(state.records) >= sizeof record)
        jack_ringbuffer_write(state.records, reinterpret_cast<const char*>(&record), sizeof record);
}

int process(jack_nframes_t frames, void* arg) {
    auto& state = *static_cast<State*>(arg);
    const jack_nframes_t first = jack_last_frame_time(state.client);
    if (!state.started) {
        state.started = true;
        push(state, Record{Kind::audioStart, 0, {}, first, 0, 0, 0, 0, 0});
    } else if (first != state.nextFrame) {
        push(state, Record{Kind::gap, 0, {}, first, state.nextFrame, 0, 0, 0, 0});
    }
    state.nextFrame = first + frames;

    const jack_nframes_t rate = jack_get_sample_rate(state.client);
    if (first - state.lastClock >= rate || state.lastClock == 0) {
        state.lastClock = first;
        jack_nframes_t cycleFrames = 0;
        jack_time_t cycleUs = 0, nextUs = 0;
        float periodUs = 0;
        jack_get_cycle_times(state.client, &cycleFrames, &cycleUs, &nextUs, &periodUs);
        // Read together so that JACK's clock can be mapped onto the other two.
        const jack_time_t jackNow = jack_get_time();
        const std::int64_t mono = nowNs(CLOCK_MONOTONIC);
        const std::int64_t raw = nowNs(CLOCK_MONOTONIC_RAW);
        push(state, Record{Kind::clock, 0, {}, cycleFrames, 0, cycleUs, jackNow, mono, raw});
    }

    void* buffer = jack_port_get_buffer(state.midi, frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event{};
        if (jack_midi_event_get(&event, buffer, i) != 0) continue;
        Record record{Kind::midi, 0, {}, first + event.time, 0, 0, 0, 0, 0};
        record.length = static_cast<std::uint8_t>(std::min<std::size_t>(event.size, kMaxMessage));
        std::memcpy(record.bytes, event.buffer, record.length);
        push(state, record);
    }

    const auto* audio = static_cast<const float*>(jack_port_get_buffer(state.audio, frames));
    const std::size_t bytes = frames * sizeof(float);
    if (jack_ringbuffer_write_space(state.samples) >= bytes)
        jack_ringbuffer_write(state.samples, reinterpret_cast<const char*>(audio), bytes);
    else
        state.lostSamples.fetch_add(frames, std::memory_order_relaxed);
    return 0;
}

jack_nframes_t playbackLatency(jack_client_t* client) {
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                        JackPortIsPhysical | JackPortIsInput);
    if (ports == nullptr) return 0;
    jack_latency_range_t range{};
    if (ports[0] != nullptr)
        jack_port_get_latency_range(jack_port_by_name(client, ports[0]), JackPlaybackLatency,
                                    &range);
    jack_free(ports);
    return range.max;
}

void drain(State& state, std::FILE* audioFile, jack_nframes_t latency) {
    Record record{};
    while (jack_ringbuffer_read_space(state.records) >= sizeof record) {
        jack_ringbuffer_read(state.records, reinterpret_cast<char*>(&record), sizeof record);
        switch (record.kind) {
            case Kind::audioStart:
                std::printf("audio %u\n", record.frame);
                break;
            case Kind::gap:
                std::printf("gap %u %u\n", record.frame, record.other);
                break;
            case Kind::clock:
                std::printf("clock %u %llu %llu %lld %lld %u\n", record.frame,
                            static_cast<unsigned long long>(record.jackUs),
                            static_cast<unsigned long long>(record.jackNowUs),
                            static_cast<long long>(record.monoNs),
                            static_cast<long long>(record.rawNs), latency);
                break;
            case Kind::midi:
                std::printf("midi %u", record.frame);
                for (std::uint8_t i = 0; i < record.length; ++i)
                    std::printf(" %02x", record.bytes[i]);
                std::printf("\n");
                break;
        }
    }
    std::fflush(stdout);
    std::vector<char> chunk(1 << 16);
    std::size_t available = 0;
    while ((available = jack_ringbuffer_read_space(state.samples)) > 0) {
        const std::size_t taken =
            jack_ringbuffer_read(state.samples, chunk.data(), std::min(available, chunk.size()));
        std::fwrite(chunk.data(), 1, taken, audioFile);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CLIENT_NAME AUDIO_FILE\n", argv[0]);
        return 2;
    }
    std::FILE* audioFile = std::fopen(argv[2], "wb");
    if (audioFile == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    State state;
    jack_status_t status{};
    state.client = jack_client_open(argv[1], JackNoStartServer, &status);
    if (state.client == nullptr) {
        std::fprintf(stderr, "no JACK server (status 0x%x)\n", static_cast<unsigned>(status));
        return 1;
    }
    state.midi = jack_port_register(state.client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    state.audio =
        jack_port_register(state.client, "audio", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    state.records = jack_ringbuffer_create(kMidiQueueBytes);
    state.samples = jack_ringbuffer_create(kAudioQueueBytes);
    jack_set_process_callback(state.client, process, &state);
    if (state.midi == nullptr || state.audio == nullptr || jack_activate(state.client) != 0) {
        std::fprintf(stderr, "cannot register the ports or activate the client\n");
        return 1;
    }
    const jack_nframes_t latency = playbackLatency(state.client);
    std::signal(SIGINT, [](int) { g_stop = true; });
    std::signal(SIGTERM, [](int) { g_stop = true; });
    std::printf("ready\n");
    std::fflush(stdout);
    while (!g_stop) {
        drain(state, audioFile, latency);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    jack_deactivate(state.client);
    drain(state, audioFile, latency);
    if (const std::uint32_t lost = state.lostSamples.load()) std::printf("lost %u\n", lost);
    std::fflush(stdout);
    std::fclose(audioFile);
    jack_client_close(state.client);
    jack_ringbuffer_free(state.records);
    jack_ringbuffer_free(state.samples);
    return 0;
}
