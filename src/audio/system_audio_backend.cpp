/*
 * Joins two backends into one device list and sends each stream to the one that owns its device
 * id. The up flags decide which backend is asked for devices, while m_streamOnServer, set by
 * openStream, decides which one answers the stream queries. Those queries therefore refer to the
 * backend chosen last, even after closeStream.
 */
#include "system_audio_backend.h"

#include "audio_engine_error.h"

namespace velmora {

SystemAudioBackend::SystemAudioBackend()
    : m_server(std::make_unique<SoundServerBackend>()),
      m_direct(std::make_unique<PortAudioBackend>()) {}

void SystemAudioBackend::initialize() {
    std::string why;
    try {
        m_server->initialize();
        m_serverUp = true;
    } catch (const AudioEngineError& error) {
        why = error.what();
    }
    try {
        m_direct->initialize();
        m_directUp = true;
    } catch (const AudioEngineError& error) {
        // One working backend is enough, so PortAudio's error is dropped when the server is up.
        // With neither, the message carries both reasons.
        if (!m_serverUp) throw AudioEngineError(why + "; " + error.what());
    }
}

void SystemAudioBackend::terminate() noexcept {
    m_server->terminate();
    m_direct->terminate();
    m_serverUp = false;
    m_directUp = false;
}

std::vector<PlaybackDevice> SystemAudioBackend::devices() {
    std::vector<PlaybackDevice> list;
    if (m_serverUp) list = m_server->devices();
    if (!m_directUp) return list;
    // Judged by the list and not by m_serverUp: a server that has gone away lists nothing, and
    // ALSA's devices leading to it then stay in the list.
    const bool serverNative = !list.empty();
    for (PlaybackDevice& device : m_direct->devices()) {
        if (serverNative && PortAudioBackend::feedsSoundServer(device.name)) continue;
        // One default: the server's, when it is there.
        if (serverNative) device.isDefault = false;
        list.push_back(std::move(device));
    }
    return list;
}

int SystemAudioBackend::defaultDeviceId() {
    if (m_serverUp) {
        try {
            return m_server->defaultDeviceId();
        } catch (const AudioEngineError&) {
            // With PortAudio up, a server that cannot name its default falls through to
            // PortAudio's.
            if (!m_directUp) throw;
        }
    }
    if (!m_directUp) throw AudioEngineError("no output device");
    return m_direct->defaultDeviceId();
}

void SystemAudioBackend::openStream(const StreamRequest& request, AudioRenderer& renderer) {
    // Both backends are closed before the choice changes, so a stream never stays open on the one
    // being left.
    closeStream();
    // Ids from 1000 up belong to the server: 1000 goes there, 999 to PortAudio.
    m_streamOnServer = onServer(request.deviceId);
    if (m_streamOnServer) {
        // A server that was not there at start may have come since.
        m_serverUp = true;
        m_server->openStream(request, renderer);
        return;
    }
    if (!m_directUp)
        throw AudioEngineError("no output device with id " + std::to_string(request.deviceId));
    m_direct->openStream(request, renderer);
}

AudioBackend& SystemAudioBackend::active() const {
    if (m_streamOnServer) return *m_server;
    return *m_direct;
}

void SystemAudioBackend::closeStream() noexcept {
    m_server->closeStream();
    m_direct->closeStream();
}

bool SystemAudioBackend::isStreamOpen() const noexcept {
    return active().isStreamOpen();
}

std::optional<std::string> SystemAudioBackend::pollFailure() noexcept {
    return active().pollFailure();
}

std::uint64_t SystemAudioBackend::underrunCount() const noexcept {
    return active().underrunCount();
}

std::optional<std::string> SystemAudioBackend::takeSchedulingRefusal() noexcept {
    return active().takeSchedulingRefusal();
}

std::optional<double> SystemAudioBackend::takeBufferGrowth() noexcept {
    return active().takeBufferGrowth();
}

}  // namespace velmora
