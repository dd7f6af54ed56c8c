#include "portaudio_backend.h"

#include <portaudio.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "audio_engine_error.h"
#include "audio_system_messages.h"
#include "realtime_scheduling.h"
#include "sound_server_probe.h"

namespace velmora {
namespace {

// A running stream calls back every few milliseconds; this long without one means the device
// has gone away underneath it.
constexpr auto kStallTimeout = std::chrono::seconds(2);
constexpr int kStereo = 2;

std::string paError(PaError error) {
    return Pa_GetErrorText(error);
}

PaStream* asStream(void* stream) {
    return static_cast<PaStream*>(stream);
}

// Outputs the program may address on a device reporting `reported`. A card reports what it has
// (capped). Mixing and converting devices report far more than anything behind them: a sound
// server's is asked what its default output has, and the others are taken as stereo, which is
// all they promise.
int addressableOutputs(const PaDeviceInfo& info, SoundServerProbe& server) {
    const int cap = static_cast<int>(kMaxOutputChannels);
    const std::string name = info.name ? info.name : "";
    if (info.maxOutputChannels <= cap) return info.maxOutputChannels;
    if (name.find("(hw:") != std::string::npos) return cap;
    if (!PortAudioBackend::feedsSoundServer(name)) return kStereo;
    const std::optional<int> serverChannels = server.channels();
    return serverChannels ? std::clamp(*serverChannels, kStereo, cap) : kStereo;
}

}  // namespace

struct PortAudioBackend::Callbacks {
    static int render(const void*, void* output, unsigned long frames,
                      const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags status,
                      void* self) noexcept {
        auto* backend = static_cast<PortAudioBackend*>(self);
        if (!backend->m_schedulingAsked) {
            // PortAudio made this thread; only from inside it can it be raised, once.
            backend->m_schedulingAsked = true;
            backend->m_schedulingOutcome.store(
                RealtimeScheduling::raiseCallingThread(backend->m_realtimePriority));
        }
        if (status & paOutputUnderflow)
            backend->m_underruns.fetch_add(1, std::memory_order_relaxed);
        RenderTiming timing;
        timing.realTime = true;
        timing.outputDelaySeconds = backend->m_reportedLatency;
        // Host APIs that report times give the exact delay of this block; others leave them zero.
        if (time && time->outputBufferDacTime > 0.0 && time->currentTime > 0.0)
            timing.outputDelaySeconds =
                std::clamp(time->outputBufferDacTime - time->currentTime, 0.0, 1.0);
        backend->m_renderer->render(static_cast<float*>(output), static_cast<std::uint32_t>(frames),
                                    timing);
        backend->m_callbacks.fetch_add(1, std::memory_order_relaxed);
        return paContinue;
    }

    static void finished(void* self) noexcept {
        static_cast<PortAudioBackend*>(self)->m_finished.store(true);
    }
};

bool PortAudioBackend::feedsSoundServer(const std::string& name) {
    return name == "default" || name.find("pulse") != std::string::npos ||
           name.find("pipewire") != std::string::npos;
}

PortAudioBackend::~PortAudioBackend() {
    terminate();
}

void PortAudioBackend::initialize() {
    if (m_initialized) return;
    AudioSystemMessages::keepOffTerminal();
    // The sound server is asked alongside the audio system's own start, so its answer is
    // usually in by the time the devices are listed.
    m_serverProbe.ask();
    const PaError error = Pa_Initialize();
    if (error != paNoError) throw AudioEngineError("audio system unavailable: " + paError(error));
    m_initialized = true;
}

void PortAudioBackend::terminate() noexcept {
    closeStream();
    if (!m_initialized) return;
    Pa_Terminate();
    m_initialized = false;
}

void PortAudioBackend::requireInitialized() const {
    if (!m_initialized) throw AudioEngineError("audio system not started");
}

std::vector<PlaybackDevice> PortAudioBackend::devices() {
    requireInitialized();
    const PaDeviceIndex count = Pa_GetDeviceCount();
    if (count < 0) throw AudioEngineError("cannot list devices: " + paError(count));
    const PaDeviceIndex preferred = Pa_GetDefaultOutputDevice();
    std::vector<PlaybackDevice> list;
    for (PaDeviceIndex index = 0; index < count; ++index) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
        if (!info || info->maxOutputChannels < kStereo) continue;
        list.push_back(
            {index, info->name, index == preferred, addressableOutputs(*info, m_serverProbe)});
    }
    return list;
}

int PortAudioBackend::defaultDeviceId() {
    requireInitialized();
    const PaDeviceIndex preferred = Pa_GetDefaultOutputDevice();
    if (preferred == paNoDevice) throw AudioEngineError("no output device");
    return preferred;
}

void PortAudioBackend::openStream(const StreamRequest& request, AudioRenderer& renderer) {
    requireInitialized();
    closeStream();
    const PaDeviceIndex count = Pa_GetDeviceCount();
    const PaDeviceInfo* info = request.deviceId >= 0 && request.deviceId < count
                                   ? Pa_GetDeviceInfo(request.deviceId)
                                   : nullptr;
    if (!info || info->maxOutputChannels < kStereo)
        throw AudioEngineError("no output device with id " + std::to_string(request.deviceId));

    PaStreamParameters output{};
    output.device = request.deviceId;
    // The renderer fills exactly the outputs asked for, so the stream must have as many.
    output.channelCount = static_cast<int>(request.channels);
    if (output.channelCount < kStereo || output.channelCount > info->maxOutputChannels)
        throw AudioEngineError(std::string(info->name) + " has no " +
                               std::to_string(request.channels) + " outputs");
    output.sampleFormat = paFloat32;
    output.suggestedLatency = request.outputLatencySeconds;
    m_renderer = &renderer;
    m_finished.store(false);
    m_callbacks.store(0);
    m_underruns.store(0);
    m_realtimePriority = RealtimeScheduling::audioPriority();
    m_schedulingAsked = false;
    m_schedulingOutcome.store(kSchedulingNotAsked);
    PaStream* stream = nullptr;
    PaError error = Pa_OpenStream(&stream, nullptr, &output, request.sampleRate,
                                  request.framesPerBuffer, paNoFlag, &Callbacks::render, this);
    if (error != paNoError) {
        m_renderer = nullptr;
        throw AudioEngineError(std::string("cannot open ") + info->name + ": " + paError(error));
    }
    Pa_SetStreamFinishedCallback(stream, &Callbacks::finished);
    const PaStreamInfo* streamInfo = Pa_GetStreamInfo(stream);
    m_reportedLatency = streamInfo ? streamInfo->outputLatency : 0.0;
    m_stream = stream;
    error = Pa_StartStream(stream);
    if (error != paNoError) {
        closeStream();
        throw AudioEngineError(std::string("cannot start ") + info->name + ": " + paError(error));
    }
    // ALSA's PulseAudio plug-in hands every block to the sound server from a thread of its own,
    // libpulse's "threaded-ml". As an ordinary thread it waited behind busy programs and the
    // server ran dry although the audio thread had been on time; it runs just below it.
    if (m_realtimePriority > 0)
        RealtimeScheduling::raiseThreadsNamed("threaded-ml", std::max(1, m_realtimePriority - 1));
    m_lastCallbacks = 0;
    m_lastProgress = std::chrono::steady_clock::now();
}

void PortAudioBackend::closeStream() noexcept {
    if (!m_stream) return;
    // Abort rather than stop: a dead device may never drain its buffers.
    Pa_AbortStream(asStream(m_stream));
    Pa_CloseStream(asStream(m_stream));
    m_stream = nullptr;
    m_renderer = nullptr;
}

std::optional<std::string> PortAudioBackend::takeSchedulingRefusal() noexcept {
    const int outcome = m_schedulingOutcome.load();
    if (outcome == kSchedulingNotAsked || outcome == 0 || m_schedulingReported) return std::nullopt;
    m_schedulingReported = true;
    return std::string(std::strerror(outcome));
}

std::optional<std::string> PortAudioBackend::pollFailure() noexcept {
    if (!m_stream) return std::nullopt;
    if (m_finished.load()) return "the device stopped the stream";
    const PaError active = Pa_IsStreamActive(asStream(m_stream));
    if (active < 0) return "stream error: " + paError(active);
    if (active == 0) return "the stream is no longer running";
    const auto now = std::chrono::steady_clock::now();
    const std::uint64_t callbacks = m_callbacks.load();
    if (callbacks != m_lastCallbacks) {
        m_lastCallbacks = callbacks;
        m_lastProgress = now;
        return std::nullopt;
    }
    if (now - m_lastProgress > kStallTimeout) return "the device stopped asking for audio";
    return std::nullopt;
}

}  // namespace velmora
