#include "sound_server_backend.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "audio_engine_error.h"
#include "realtime_scheduling.h"
#include "realtime_section.h"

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

struct SoundServerBackend::State {
    // The stream's connection. Its loop's thread renders at real-time priority; the UI thread
    // takes this loop's lock only to open, close or grow the stream, never to look at it.
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    // The listing connection: the server's default output and its outputs, answered on an
    // ordinary thread of its own, where building the list may allocate and the UI thread may
    // take the lock to read it.
    pa_threaded_mainloop* listLoop = nullptr;
    pa_context* listContext = nullptr;

    // Under the listing loop's lock: the server's outputs as last told, the ids given to them,
    // and the output the stream plays on.
    std::vector<Sink> sinks;
    std::vector<Sink> incoming;
    std::string defaultSink;
    std::map<std::string, int> ids;
    int nextId = kFirstDeviceId + 1;
    std::string openedSink;
    bool followsDefault = false;

    // Mirrored by the loops' threads for the UI thread's looks, which take no lock.
    std::atomic<int> streamContextState{PA_CONTEXT_UNCONNECTED};
    std::atomic<int> listContextState{PA_CONTEXT_UNCONNECTED};
    std::atomic<bool> told{false};
    std::atomic<bool> defaultMoved{false};
    std::atomic<bool> openedGone{false};

    // The stream: set on the UI thread before it connects, read by the loop's thread.
    AudioRenderer* renderer = nullptr;
    std::uint32_t channels = kStereo;
    std::uint32_t rate = 44100;
    std::uint32_t blockBytes = 0;
    std::atomic<double> buffer{0.0};      // written by the UI thread only
    std::atomic<bool> growWanted{false};  // an underrun not yet answered by a deeper buffer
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

    bool streamContextGood() const {
        return PA_CONTEXT_IS_GOOD(static_cast<pa_context_state_t>(streamContextState.load()));
    }
    bool listContextGood() const {
        return PA_CONTEXT_IS_GOOD(static_cast<pa_context_state_t>(listContextState.load()));
    }

    // Listing loop's thread: asks the server for its default output and its outputs.
    void askOutputs() {
        pa_operation* server = pa_context_get_server_info(listContext, &State::onServer, this);
        if (server) pa_operation_unref(server);
        pa_operation* list = pa_context_get_sink_info_list(listContext, &State::onSink, this);
        if (list) pa_operation_unref(list);
    }

    // Stream loop's thread, which may already run at real-time priority: nothing but a store.
    static void onStreamContext(pa_context* context, void* self) noexcept {
        const RealtimeSection section("sound server stream");
        static_cast<State*>(self)->streamContextState.store(pa_context_get_state(context));
    }

    static void onListContext(pa_context* context, void* self) {
        auto* state = static_cast<State*>(self);
        const pa_context_state_t now = pa_context_get_state(context);
        if (now == PA_CONTEXT_READY) {
            pa_context_set_subscribe_callback(context, &State::onChange, state);
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                                  PA_SUBSCRIPTION_MASK_SERVER);
            pa_operation* subscribed = pa_context_subscribe(context, mask, nullptr, nullptr);
            if (subscribed) pa_operation_unref(subscribed);
            state->askOutputs();
        }
        state->listContextState.store(now);
    }

    // Whatever the event was, everything is asked anew, so no single change has to be merged into
    // the list.
    static void onChange(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* self) {
        static_cast<State*>(self)->askOutputs();
    }

    static void onServer(pa_context*, const pa_server_info* info, void* self) {
        auto* state = static_cast<State*>(self);
        if (info && info->default_sink_name) state->defaultSink = info->default_sink_name;
        state->mirrorOpened();
    }

    static void onSink(pa_context*, const pa_sink_info* info, int last, void* self) {
        auto* state = static_cast<State*>(self);
        if (last != 0) {
            // A burst of changes sends several questions before the first answer; each answer
            // is the whole list, so it starts afresh rather than add to the one before.
            state->sinks = std::move(state->incoming);
            state->incoming.clear();
            state->mirrorOpened();
            state->told.store(true);
            return;
        }
        if (!info || !info->name) return;
        state->incoming.push_back(
            {info->name, info->description ? info->description : info->name, info->channel_map});
        if (state->ids.count(info->name) == 0) state->ids[info->name] = state->nextId++;
    }

    // Under the listing loop's lock: what pollFailure needs of the list, for it to read alone.
    void mirrorOpened() {
        if (openedSink.empty()) return;
        defaultMoved.store(followsDefault && !defaultSink.empty() && defaultSink != openedSink);
        openedGone.store(sinkNamed(openedSink) == nullptr);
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
        const RealtimeSection section("sound server stream");
        auto* state = static_cast<State*>(self);
        if (!state->schedulingAsked) {
            state->schedulingAsked = true;
            state->schedulingOutcome.store(
                RealtimeScheduling::raiseCallingThread(state->realtimePriority));
        }
        const std::size_t frameBytes = state->channels * kBytesPerSample;
        while (requested >= frameBytes) {
            void* data = nullptr;
            std::size_t bytes = requested;
            if (pa_stream_begin_write(stream, &data, &bytes) < 0 || !data) return;
            bytes -= bytes % frameBytes;
            if (bytes == 0) {
                pa_stream_cancel_write(stream);
                return;
            }
            RenderTiming timing;
            timing.realTime = true;
            pa_usec_t latency = 0;
            int negative = 0;
            if (pa_stream_get_latency(stream, &latency, &negative) == 0 && !negative)
                timing.outputDelaySeconds = std::min(static_cast<double>(latency) / 1e6, 1.0);
            state->renderer->render(static_cast<float*>(data),
                                    static_cast<std::uint32_t>(bytes / frameBytes), timing);
            if (pa_stream_write(stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
            requested -= std::min(requested, bytes);
        }
        state->callbacks.fetch_add(1, std::memory_order_relaxed);
    }

    // Real-time: the server ran out of our audio. Only noted here: the UI thread asks for the
    // deeper buffer (takeBufferGrowth), since that sends the server a request, which allocates.
    static void onUnderflow(pa_stream*, void* self) noexcept {
        const RealtimeSection section("sound server stream");
        auto* state = static_cast<State*>(self);
        state->underruns.fetch_add(1, std::memory_order_relaxed);
        state->growWanted.store(true);
    }

    static void onStream(pa_stream* stream, void* self) noexcept {
        const RealtimeSection section("sound server stream");
        auto* state = static_cast<State*>(self);
        const pa_stream_state_t now = pa_stream_get_state(stream);
        if (now == PA_STREAM_FAILED || now == PA_STREAM_TERMINATED) state->failed.store(true);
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

namespace {

// A loop of its own thread, named, and a connection on it; false when either cannot start.
bool startConnection(pa_threaded_mainloop*& loop, pa_context*& context, const char* threadName,
                     pa_context_notify_cb_t onState, void* state) {
    loop = pa_threaded_mainloop_new();
    if (!loop) return false;
    pa_threaded_mainloop_set_name(loop, threadName);
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Velmora");
    if (!context) return false;
    pa_context_set_state_callback(context, onState, state);
    return pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
           pa_threaded_mainloop_start(loop) >= 0;
}

void endConnection(pa_threaded_mainloop*& loop, pa_context*& context) noexcept {
    if (!loop) return;
    pa_threaded_mainloop_stop(loop);
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
    pa_threaded_mainloop_free(loop);
    loop = nullptr;
}

}  // namespace

SoundServerBackend::SoundServerBackend() : m_state(std::make_unique<State>()) {}

// The loop's thread must be gone before State is freed, since its callbacks point there.
SoundServerBackend::~SoundServerBackend() {
    terminate();
}

void SoundServerBackend::initialize() {
    connect();
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    for (;;) {
        if (ready()) return;
        if (!m_state->loop || std::chrono::steady_clock::now() > deadline) break;
        if (!m_state->streamContextGood() || !m_state->listContextGood()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    terminate();
    throw AudioEngineError("sound server unavailable");
}

// Starts a connection unless one is up or on its way; returns at once.
void SoundServerBackend::connect() {
    State& s = *m_state;
    if (s.loop) {
        if (s.streamContextGood() && s.listContextGood()) return;
        terminate();
    }
    // The stream's loop thread is named so that it is told apart from libpulse's default
    // "threaded-ml", which PortAudioBackend raises wholesale; the listing thread likewise, and
    // it is never raised.
    if (!startConnection(s.loop, s.context, "velmora-server", &State::onStreamContext, &s) ||
        !startConnection(s.listLoop, s.listContext, "velmora-list", &State::onListContext, &s))
        terminate();
}

void SoundServerBackend::terminate() noexcept {
    State& s = *m_state;
    if (!s.loop && !s.listLoop) return;
    closeStream();
    endConnection(s.loop, s.context);
    endConnection(s.listLoop, s.listContext);
    s.sinks.clear();
    s.incoming.clear();
    s.told.store(false);
    s.streamContextState.store(PA_CONTEXT_UNCONNECTED);
    s.listContextState.store(PA_CONTEXT_UNCONNECTED);
}

bool SoundServerBackend::ready() const {
    const State& s = *m_state;
    return s.loop && s.streamContextState.load() == PA_CONTEXT_READY &&
           s.listContextState.load() == PA_CONTEXT_READY && s.told.load();
}

std::vector<PlaybackDevice> SoundServerBackend::devices() {
    State& s = *m_state;
    std::vector<PlaybackDevice> list;
    if (!s.listLoop) return list;
    const State::Lock lock(s.listLoop);
    if (pa_context_get_state(s.listContext) != PA_CONTEXT_READY) return list;
    const auto outputs = [](const Sink& sink) {
        return std::clamp<int>(sink.map.channels, kStereo, static_cast<int>(kMaxOutputChannels));
    };
    if (const Sink* fallback = s.sinkNamed(s.defaultSink))
        list.push_back({kFirstDeviceId, kDefaultName, true, outputs(*fallback)});
    for (const Sink& sink : s.sinks)
        list.push_back({s.ids[sink.name], sink.description, false, outputs(sink)});
    return list;
}

int SoundServerBackend::defaultDeviceId() {
    if (!ready()) throw AudioEngineError("sound server unavailable");
    {
        const State::Lock lock(m_state->listLoop);
        if (!m_state->sinkNamed(m_state->defaultSink))
            throw AudioEngineError("the sound server has no output");
    }
    return kFirstDeviceId;
}

void SoundServerBackend::openStream(const StreamRequest& request, AudioRenderer& renderer) {
    closeStream();
    // A server that went away is reconnected in the background; a later attempt finds it.
    if (!ready()) {
        connect();
        throw AudioEngineError("sound server unavailable");
    }
    State& s = *m_state;
    Sink sink;
    {
        const State::Lock lock(s.listLoop);
        const Sink* chosen = nullptr;
        const bool followsDefault = request.deviceId == kFirstDeviceId;
        if (followsDefault) {
            chosen = s.sinkNamed(s.defaultSink);
        } else {
            for (const auto& [name, id] : s.ids)
                if (id == request.deviceId) chosen = s.sinkNamed(name);
        }
        if (!chosen)
            throw AudioEngineError("no output device with id " + std::to_string(request.deviceId));
        sink = *chosen;
        s.followsDefault = followsDefault;
        s.openedSink = sink.name;
        s.mirrorOpened();
    }

    pa_sample_spec format{};
    format.format = PA_SAMPLE_FLOAT32NE;
    format.rate = request.sampleRate;
    format.channels = static_cast<std::uint8_t>(request.channels);
    // The output's own map, so that channel n of the stream is channel n of the output.
    pa_channel_map map = sink.map;
    const bool ownMap = map.channels >= request.channels && request.channels >= kStereo;
    if (ownMap)
        map.channels = static_cast<std::uint8_t>(request.channels);
    else
        pa_channel_map_init_extend(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
    if (!pa_sample_spec_valid(&format) || !pa_channel_map_valid(&map))
        throw AudioEngineError("sound server: the stream cannot have " +
                               std::to_string(request.channels) + " outputs");

    const State::Lock lock(s.loop);
    s.renderer = &renderer;
    s.channels = request.channels;
    s.rate = request.sampleRate;
    s.blockBytes =
        request.framesPerBuffer * request.channels * static_cast<std::uint32_t>(kBytesPerSample);
    const double asked =
        request.latencyChosen ? request.outputLatencySeconds : kDefaultBufferSeconds;
    s.buffer.store(std::clamp(asked, kMinBufferSeconds, kMaxBufferSeconds));
    s.growWanted.store(false);
    s.failed.store(false);
    s.underruns.store(0);
    s.callbacks.store(0);
    s.schedulingAsked = false;
    s.realtimePriority = RealtimeScheduling::audioPriority();
    s.schedulingOutcome.store(-1);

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
    if (pa_stream_connect_playback(s.stream, sink.name.c_str(), &attr, flags, nullptr, nullptr) <
        0) {
        pa_stream_unref(s.stream);
        s.stream = nullptr;
        s.renderer = nullptr;
        throw AudioEngineError("sound server: cannot play on " + sink.description);
    }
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

// Every 200 ms from the UI thread: reads only what the loops' threads mirrored, so the audio
// thread never waits for it.
std::optional<std::string> SoundServerBackend::pollFailure() noexcept {
    State& s = *m_state;
    if (!s.stream) return std::nullopt;
    if (s.failed.load()) return "the sound server ended the stream";
    if (s.streamContextState.load() != PA_CONTEXT_READY) return "the sound server went away";
    if (s.defaultMoved.load()) return "the system's default output changed";
    if (s.openedGone.load()) return "the output went away";
    const auto now = std::chrono::steady_clock::now();
    const std::uint64_t callbacks = s.callbacks.load();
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

// The buffer doubles, up to the ceiling, while the sound goes on. Takes the stream loop's lock
// only after an underrun, and only to send the one request.
std::optional<double> SoundServerBackend::takeBufferGrowth() noexcept {
    State& s = *m_state;
    if (!s.growWanted.exchange(false) || !s.loop || !s.stream) return std::nullopt;
    const double now = s.buffer.load();
    const double next = std::min(2.0 * now, kMaxBufferSeconds);
    if (next <= now) return std::nullopt;
    {
        const State::Lock lock(s.loop);
        const pa_buffer_attr attr = s.attributes(next);
        pa_operation* changed = pa_stream_set_buffer_attr(s.stream, &attr, nullptr, nullptr);
        if (!changed) return std::nullopt;
        pa_operation_unref(changed);
    }
    s.buffer.store(next);
    return next;
}

// The size asked of the server, not a measured delay.
double SoundServerBackend::bufferSeconds() const noexcept {
    return m_state->buffer.load();
}

}  // namespace velmora
