/*
 * Plays sound through a PulseAudio server, using libpulse's threaded main loop. connect starts the
 * loop and its context; once the context is ready, callbacks keep a list of outputs, and ready()
 * turns true when the first list is complete. openStream then connects a stream whose write
 * callback runs the renderer on the loop's thread, while an underflow enlarges the buffer. Both
 * sides share State: the loop's lock guards the outputs and all libpulse objects, and atomics
 * carry counters and flags that are read without it. Failures are only reported by pollFailure;
 * closing and reopening is left to the caller.
 */
#include "sound_server_backend.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "audio_engine_error.h"
#include "realtime_scheduling.h"

namespace velmora {
namespace {

constexpr int kStereo = 2;
constexpr auto kStallTimeout = std::chrono::seconds(2);
constexpr std::size_t kBytesPerSample = sizeof(float);
constexpr const char* kDefaultName = "default";

// Our own copy of what the server tells about an output, since libpulse's record lasts only for
// the callback that delivers it.
struct Sink {
    std::string name;
    std::string description;
    pa_channel_map map{};
};

// Rounds to whole frames and gives at least one. 0.05 s at 44100 Hz in stereo is 2205 frames,
// times 2 channels and 4 bytes: 17640.
std::uint32_t bytesFor(double seconds, std::uint32_t rate, std::uint32_t channels) {
    const auto frames = static_cast<std::uint32_t>(std::lround(seconds * rate));
    return std::max<std::uint32_t>(frames, 1) * channels * kBytesPerSample;
}

}  // namespace

// Every callback receives a pointer to this object, so it must stay at one address until the loop
// has stopped.
struct SoundServerBackend::State {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;

    // Under the loop's lock: the server's outputs as last told, and the ids given to them.
    std::vector<Sink> sinks;
    // Gathers the answer in progress; sinks is replaced only when the answer ends, so readers
    // never see half a list.
    std::vector<Sink> incoming;
    std::string defaultSink;
    bool told = false;
    // Entries are never removed, not even by terminate, so an output that disappears and returns
    // keeps its id.
    std::map<std::string, int> ids;
    // kFirstDeviceId itself stands for the default output, whichever that is, so named outputs
    // start one above it.
    int nextId = kFirstDeviceId + 1;

    // The stream: set on the UI thread before it connects, read by the loop's thread.
    AudioRenderer* renderer = nullptr;
    std::uint32_t channels = kStereo;
    std::uint32_t rate = 44100;
    std::uint32_t blockBytes = 0;
    bool followsDefault = false;
    // The output the stream was connected to; pollFailure compares it with the current default and
    // the current list.
    std::string openedSink;
    std::atomic<double> buffer{0.0};
    std::atomic<bool> grown{false};
    std::atomic<bool> failed{false};
    std::atomic<std::uint64_t> underruns{0};
    std::atomic<std::uint64_t> callbacks{0};
    bool schedulingAsked = false;  // loop's thread
    int realtimePriority = 0;
    // -1 until the loop's thread has asked, then 0 for granted or the errno value of the refusal.
    std::atomic<int> schedulingOutcome{-1};
    bool schedulingReported = false;
    std::uint64_t lastCallbacks = 0;
    std::chrono::steady_clock::time_point lastProgress;

    // For threads other than the loop's own: callbacks already run with this lock held and must
    // not take it.
    class Lock {
      public:
        explicit Lock(pa_threaded_mainloop* loop) : m_loop(loop) {
            pa_threaded_mainloop_lock(m_loop);
        }
        ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

      private:
        pa_threaded_mainloop* m_loop;
    };

    // Loop's thread: asks the server for its default output and its outputs.
    void askOutputs() {
        // Dropping our reference to an operation does not cancel it; the answer still arrives in
        // the callback.
        pa_operation* server = pa_context_get_server_info(context, &State::onServer, this);
        if (server) pa_operation_unref(server);
        pa_operation* list = pa_context_get_sink_info_list(context, &State::onSink, this);
        if (list) pa_operation_unref(list);
    }

    static void onContext(pa_context* context, void* self) {
        auto* state = static_cast<State*>(self);
        if (pa_context_get_state(context) == PA_CONTEXT_READY) {
            // Set before subscribing, so that no change can arrive without a handler.
            pa_context_set_subscribe_callback(context, &State::onChange, state);
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                                  PA_SUBSCRIPTION_MASK_SERVER);
            pa_operation* subscribed = pa_context_subscribe(context, mask, nullptr, nullptr);
            if (subscribed) pa_operation_unref(subscribed);
            state->askOutputs();
        }
        pa_threaded_mainloop_signal(state->loop, 0);
    }

    // Whatever the event was, everything is asked anew, so no single change has to be merged into
    // the list.
    static void onChange(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* self) {
        static_cast<State*>(self)->askOutputs();
    }

    static void onServer(pa_context*, const pa_server_info* info, void* self) {
        auto* state = static_cast<State*>(self);
        // A failed query brings no record; the name known before then stays.
        if (info && info->default_sink_name) state->defaultSink = info->default_sink_name;
    }

    // Called once for each output with last at 0, then once more with a nonzero last and no
    // output.
    static void onSink(pa_context*, const pa_sink_info* info, int last, void* self) {
        auto* state = static_cast<State*>(self);
        if (last != 0) {
            // A burst of changes sends several questions before the first answer; each answer
            // is the whole list, so it starts afresh rather than add to the one before.
            state->sinks = std::move(state->incoming);
            // A moved-from vector has no guaranteed content, so it is emptied explicitly before
            // the next answer fills it.
            state->incoming.clear();
            state->told = true;
            pa_threaded_mainloop_signal(state->loop, 0);
            return;
        }
        if (!info || !info->name) return;
        state->incoming.push_back(
            {info->name, info->description ? info->description : info->name, info->channel_map});
        if (state->ids.count(info->name) == 0) state->ids[info->name] = state->nextId++;
    }

    // The pointer leads into sinks, which onSink replaces, so it is valid only while the caller
    // holds the lock. Null when the name is not listed.
    const Sink* sinkNamed(const std::string& name) const {
        for (const Sink& sink : sinks)
            if (sink.name == name) return &sink;
        return nullptr;
    }

    // Real-time: fills what the server asks for. No lock of ours, no allocation, no I/O
    // besides handing the block to libpulse.
    static void onWritable(pa_stream* stream, std::size_t requested, void* self) noexcept {
        auto* state = static_cast<State*>(self);
        // Asked from here because the request applies to the calling thread. openStream clears the
        // flag, so it happens once for each stream.
        if (!state->schedulingAsked) {
            state->schedulingAsked = true;
            state->schedulingOutcome.store(
                RealtimeScheduling::raiseCallingThread(state->realtimePriority));
        }
        const std::size_t frameBytes = state->channels * kBytesPerSample;
        // libpulse may lend a smaller buffer than was requested, so blocks are rendered until less
        // than one frame remains.
        while (requested >= frameBytes) {
            void* data = nullptr;
            std::size_t bytes = requested;
            if (pa_stream_begin_write(stream, &data, &bytes) < 0 || !data) return;
            // The renderer counts in whole frames: in stereo a frame is 8 bytes, so 1003 bytes
            // become 1000.
            bytes -= bytes % frameBytes;
            if (bytes == 0) {
                // A buffer that was begun has to be either written or cancelled.
                pa_stream_cancel_write(stream);
                return;
            }
            RenderTiming timing;
            timing.realTime = true;
            pa_usec_t latency = 0;
            int negative = 0;
            // Without timing data, or with a negative latency, the delay stays 0; otherwise it is
            // converted from microseconds and capped at one second.
            if (pa_stream_get_latency(stream, &latency, &negative) == 0 && !negative)
                timing.outputDelaySeconds = std::min(static_cast<double>(latency) / 1e6, 1.0);
            state->renderer->render(static_cast<float*>(data),
                                    static_cast<std::uint32_t>(bytes / frameBytes), timing);
            if (pa_stream_write(stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
            // The buffer lent may also be larger than requested; the minimum keeps this unsigned
            // count from wrapping round.
            requested -= std::min(requested, bytes);
        }
        // The early returns above skip this, so a stream that keeps failing to write looks stalled
        // to pollFailure.
        state->callbacks.fetch_add(1, std::memory_order_relaxed);
    }

    // Loop's thread: the server ran out of our audio. The buffer doubles, up to the ceiling,
    // while the sound goes on.
    static void onUnderflow(pa_stream* stream, void* self) {
        auto* state = static_cast<State*>(self);
        state->underruns.fetch_add(1, std::memory_order_relaxed);
        const double now = state->buffer.load();
        const double next = std::min(2.0 * now, kMaxBufferSeconds);
        // At the ceiling the doubled value is no larger than the present one, and nothing is sent.
        if (next <= now) return;
        pa_buffer_attr attr = state->attributes(next);
        pa_operation* changed = pa_stream_set_buffer_attr(stream, &attr, nullptr, nullptr);
        if (!changed) return;
        pa_operation_unref(changed);
        state->buffer.store(next);
        // Set after the new size is stored, so whoever sees the flag also reads a size at least
        // that recent.
        state->grown.store(true);
    }

    static void onStream(pa_stream* stream, void* self) {
        auto* state = static_cast<State*>(self);
        const pa_stream_state_t now = pa_stream_get_state(stream);
        // Our own closing never lands here, because closeStream removes this callback before it
        // disconnects.
        if (now == PA_STREAM_FAILED || now == PA_STREAM_TERMINATED) state->failed.store(true);
        pa_threaded_mainloop_signal(state->loop, 0);
    }

    // Uses rate, channels and blockBytes, which must be set first. Fields set to -1 leave the
    // choice to the server.
    pa_buffer_attr attributes(double seconds) const {
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = bytesFor(seconds, rate, channels);
        attr.prebuf = static_cast<std::uint32_t>(-1);
        // Requests come in steps of one block, but at most a quarter of the buffer. For 0.1 s of
        // stereo at 48000 Hz the buffer is 38400 bytes and a quarter 9600: blocks of 1024 frames
        // give 8192, blocks of 2048 frames give 9600.
        attr.minreq = std::min(blockBytes, attr.tlength / 4);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        return attr;
    }
};

SoundServerBackend::SoundServerBackend() : m_state(std::make_unique<State>()) {}

// The loop's thread must be gone before State is freed, since its callbacks point there.
SoundServerBackend::~SoundServerBackend() {
    terminate();
}

void SoundServerBackend::initialize() {
    connect();
    // Waits in short steps: the loop's lock is never held across the whole wait.
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    for (;;) {
        if (ready()) return;
        // connect leaves no loop behind when it fails at once, so there is nothing to wait for.
        if (!m_state->loop || std::chrono::steady_clock::now() > deadline) break;
        {
            const State::Lock lock(m_state->loop);
            // A context that has failed or ended will not recover, so the rest of the timeout is
            // not spent on it.
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_state->context))) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    terminate();
    throw AudioEngineError("sound server unavailable");
}

// Starts a connection unless one is up or on its way; returns at once.
void SoundServerBackend::connect() {
    State& s = *m_state;
    if (s.loop) {
        // Good covers a context still connecting as well as a ready one, so repeated calls do not
        // restart an attempt under way.
        bool good = false;
        {
            const State::Lock lock(s.loop);
            good = PA_CONTEXT_IS_GOOD(pa_context_get_state(s.context));
        }
        if (good) return;
        // Runs after the lock above is released: stopping the loop while holding it would
        // deadlock.
        terminate();
    }
    s.loop = pa_threaded_mainloop_new();
    if (!s.loop) return;
    pa_threaded_mainloop_set_name(s.loop, "velmora-server");
    s.context = pa_context_new(pa_threaded_mainloop_get_api(s.loop), "Velmora");
    if (!s.context) {
        terminate();
        return;
    }
    // The loop's thread does not run yet, so the context is set up without the lock. The callback
    // comes before the connection so that no state change is missed.
    pa_context_set_state_callback(s.context, &State::onContext, &s);
    if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(s.loop) < 0)
        terminate();
}

// The order matters: the stream closes under the lock, then the thread stops, and only then can
// the context be released without locking. The loop goes last because the context uses it. Does
// nothing when no loop exists, so it may be called repeatedly.
void SoundServerBackend::terminate() noexcept {
    State& s = *m_state;
    if (!s.loop) return;
    closeStream();
    pa_threaded_mainloop_stop(s.loop);
    if (s.context) {
        pa_context_disconnect(s.context);
        pa_context_unref(s.context);
        s.context = nullptr;
    }
    pa_threaded_mainloop_free(s.loop);
    s.loop = nullptr;
    s.sinks.clear();
    s.told = false;
}

// A ready context is not enough: until the first list has arrived, devices() would show no
// outputs.
bool SoundServerBackend::ready() const {
    const State& s = *m_state;
    if (!s.loop) return false;
    const State::Lock lock(s.loop);
    return pa_context_get_state(s.context) == PA_CONTEXT_READY && s.told;
}

std::vector<PlaybackDevice> SoundServerBackend::devices() {
    State& s = *m_state;
    std::vector<PlaybackDevice> list;
    if (!s.loop) return list;
    const State::Lock lock(s.loop);
    if (pa_context_get_state(s.context) != PA_CONTEXT_READY) return list;
    // A mono output is offered as 2 channels, and one with more than kMaxOutputChannels is cut to
    // that number.
    const auto outputs = [](const Sink& sink) {
        return std::clamp<int>(sink.map.channels, kStereo, static_cast<int>(kMaxOutputChannels));
    };
    // The default output appears twice: first under the fixed id that follows the system's choice,
    // then under its own id and description.
    if (const Sink* fallback = s.sinkNamed(s.defaultSink))
        list.push_back({kFirstDeviceId, kDefaultName, true, outputs(*fallback)});
    // onSink gives every name an id before its list is published, so this lookup never inserts
    // one.
    for (const Sink& sink : s.sinks)
        list.push_back({s.ids[sink.name], sink.description, false, outputs(sink)});
    return list;
}

int SoundServerBackend::defaultDeviceId() {
    if (!ready()) throw AudioEngineError("sound server unavailable");
    {
        const State::Lock lock(m_state->loop);
        if (!m_state->sinkNamed(m_state->defaultSink))
            throw AudioEngineError("the sound server has no output");
    }
    return kFirstDeviceId;
}

// Any open stream is closed first, even if the new one then fails. On every error path no stream
// is left open and the renderer is not kept.
void SoundServerBackend::openStream(const StreamRequest& request, AudioRenderer& renderer) {
    closeStream();
    // A server that went away is reconnected in the background; a later attempt finds it.
    if (!ready()) {
        connect();
        throw AudioEngineError("sound server unavailable");
    }
    State& s = *m_state;
    // Held to the end, so no callback can run on the new stream before all its state is set.
    const State::Lock lock(s.loop);
    const Sink* sink = nullptr;
    s.followsDefault = request.deviceId == kFirstDeviceId;
    if (s.followsDefault) {
        sink = s.sinkNamed(s.defaultSink);
    } else {
        // An id whose output has since vanished is still found here, but sinkNamed then gives null
        // and the open is refused below.
        for (const auto& [name, id] : s.ids)
            if (id == request.deviceId) sink = s.sinkNamed(name);
    }
    if (!sink)
        throw AudioEngineError("no output device with id " + std::to_string(request.deviceId));

    pa_sample_spec format{};
    format.format = PA_SAMPLE_FLOAT32NE;
    format.rate = request.sampleRate;
    format.channels = static_cast<std::uint8_t>(request.channels);
    // The output's own map, so that channel n of the stream is channel n of the output.
    pa_channel_map map = sink->map;
    // Asking 2 channels of a 6-channel output keeps its first two positions. Asking 4 of a
    // 2-channel output falls back to a default map, and the server may then remix.
    const bool ownMap = map.channels >= request.channels && request.channels >= kStereo;
    if (ownMap)
        map.channels = static_cast<std::uint8_t>(request.channels);
    else
        pa_channel_map_init_extend(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
    if (!pa_sample_spec_valid(&format) || !pa_channel_map_valid(&map))
        throw AudioEngineError("sound server: the stream cannot have " +
                               std::to_string(request.channels) + " outputs");

    s.renderer = &renderer;
    s.channels = request.channels;
    s.rate = request.sampleRate;
    s.blockBytes =
        request.framesPerBuffer * request.channels * static_cast<std::uint32_t>(kBytesPerSample);
    const double asked =
        request.latencyChosen ? request.outputLatencySeconds : kDefaultBufferSeconds;
    s.buffer.store(std::clamp(asked, kMinBufferSeconds, kMaxBufferSeconds));
    s.grown.store(false);
    s.failed.store(false);
    s.underruns.store(0);
    s.callbacks.store(0);
    s.schedulingAsked = false;
    // Worked out on this thread, leaving the loop's thread a single scheduling call in its first
    // block.
    s.realtimePriority = RealtimeScheduling::audioPriority();
    s.schedulingOutcome.store(-1);
    s.openedSink = sink->name;

    s.stream = pa_stream_new(s.context, "Velmora", &format, &map);
    if (!s.stream) {
        s.renderer = nullptr;
        throw AudioEngineError("sound server: cannot make a stream");
    }
    pa_stream_set_state_callback(s.stream, &State::onStream, &s);
    pa_stream_set_write_callback(s.stream, &State::onWritable, &s);
    pa_stream_set_underflow_callback(s.stream, &State::onUnderflow, &s);
    const pa_buffer_attr attr = s.attributes(s.buffer.load());
    // Mixing onto another layout would send one output's sound to others: each channel goes
    // to the output of the same position, or nowhere. The stream stays where it is opened;
    // a default that changes is followed by reopening (pollFailure).
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING |
                                                PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_DONT_MOVE);
    if (ownMap)
        flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_NO_REMIX_CHANNELS |
                                               PA_STREAM_NO_REMAP_CHANNELS);
    if (pa_stream_connect_playback(s.stream, sink->name.c_str(), &attr, flags, nullptr, nullptr) <
        0) {
        pa_stream_unref(s.stream);
        s.stream = nullptr;
        s.renderer = nullptr;
        throw AudioEngineError("sound server: cannot play on " + sink->description);
    }
    // The stall clock starts at opening, so the first callback also has to come within
    // kStallTimeout.
    s.lastCallbacks = 0;
    s.lastProgress = std::chrono::steady_clock::now();
}

void SoundServerBackend::closeStream() noexcept {
    State& s = *m_state;
    if (!s.loop || !s.stream) return;
    // The loop's thread runs the renderer only while it holds this lock: once it is ours, the
    // renderer is not called again.
    const State::Lock lock(s.loop);
    // Callbacks go first, so the disconnect cannot be reported as a failure of the stream.
    pa_stream_set_write_callback(s.stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(s.stream, nullptr, nullptr);
    pa_stream_set_state_callback(s.stream, nullptr, nullptr);
    pa_stream_disconnect(s.stream);
    pa_stream_unref(s.stream);
    s.stream = nullptr;
    s.renderer = nullptr;
}

bool SoundServerBackend::isStreamOpen() const noexcept {
    return m_state->stream != nullptr;
}

// Checks the stream, the connection and the output first, then progress. It closes nothing, so a
// lasting failure is reported again at the next call until closeStream.
std::optional<std::string> SoundServerBackend::pollFailure() noexcept {
    State& s = *m_state;
    if (!s.stream) return std::nullopt;
    if (s.failed.load()) return "the sound server ended the stream";
    {
        const State::Lock lock(s.loop);
        if (pa_context_get_state(s.context) != PA_CONTEXT_READY)
            return "the sound server went away";
        // Only a stream opened on the default id follows the default; one opened on a named output
        // stays when the default moves.
        if (s.followsDefault && !s.defaultSink.empty() && s.defaultSink != s.openedSink)
            return "the system's default output changed";
        if (!s.sinkNamed(s.openedSink)) return "the output went away";
    }
    const auto now = std::chrono::steady_clock::now();
    const std::uint64_t callbacks = s.callbacks.load();
    // Any change in the count is progress and restarts the two-second wait.
    if (callbacks != s.lastCallbacks) {
        s.lastCallbacks = callbacks;
        s.lastProgress = now;
        return std::nullopt;
    }
    if (now - s.lastProgress > kStallTimeout) return "the sound server stopped asking for audio";
    return std::nullopt;
}

std::uint64_t SoundServerBackend::underrunCount() const noexcept {
    return m_state->underruns.load(std::memory_order_relaxed);
}

std::optional<std::string> SoundServerBackend::takeSchedulingRefusal() noexcept {
    State& s = *m_state;
    const int outcome = s.schedulingOutcome.load();
    // Both -1 (not asked yet) and 0 (granted) mean there is nothing to tell.
    if (outcome <= 0 || s.schedulingReported) return std::nullopt;
    // openStream does not clear this, so a refusal is told once for each backend object, not for
    // each stream.
    s.schedulingReported = true;
    return std::string(std::strerror(outcome));
}

std::optional<double> SoundServerBackend::takeBufferGrowth() noexcept {
    // Reading also clears the flag: several growths between two calls give one report, with the
    // latest size.
    if (!m_state->grown.exchange(false)) return std::nullopt;
    return m_state->buffer.load();
}

// The size asked of the server, not a measured delay.
double SoundServerBackend::bufferSeconds() const noexcept {
    return m_state->buffer.load();
}

}  // namespace velmora
