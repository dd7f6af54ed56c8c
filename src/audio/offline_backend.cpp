/*
 * Stands in for an audio device: opening a stream keeps the request and a pointer to the renderer,
 * and render calls then pull blocks from it on the caller's thread. Failures are set up beforehand
 * as texts, which initialising and opening throw. A broken stream instead yields silence and a
 * reason to poll. The renderer is borrowed, so it must outlive the open stream.
 */
#include "offline_backend.h"

#include <algorithm>

#include "audio_engine_error.h"

namespace velmora {

OfflineBackend::OfflineBackend() : m_devices{{0, "Offline", true}} {}

void OfflineBackend::initialize() {
    if (m_initializeFailure) throw AudioEngineError(*m_initializeFailure);
}

std::vector<PlaybackDevice> OfflineBackend::devices() {
    return m_devices;
}

int OfflineBackend::defaultDeviceId() {
    for (const auto& device : m_devices)
        if (device.isDefault) return device.id;
    if (m_devices.empty()) throw AudioEngineError("no output device");
    return m_devices.front().id;
}

void OfflineBackend::openStream(const StreamRequest& request, AudioRenderer& renderer) {
    // Both checks throw before any member changes, so a refused open leaves an earlier stream as
    // it was.
    if (const auto failure = m_openFailures.find(request.deviceId); failure != m_openFailures.end())
        throw AudioEngineError(failure->second);
    const bool known =
        std::any_of(m_devices.begin(), m_devices.end(),
                    [&](const PlaybackDevice& device) { return device.id == request.deviceId; });
    if (!known)
        throw AudioEngineError("no output device with id " + std::to_string(request.deviceId));
    m_request = request;
    m_underruns = 0;
    m_renderer = &renderer;
    m_brokenReason.reset();
    ++m_openCount;
}

// Polling doesn't clear the reason; it's reported again until the next successful open.
std::optional<std::string> OfflineBackend::pollFailure() noexcept {
    return m_brokenReason;
}

void OfflineBackend::failOpen(int deviceId, std::optional<std::string> reason) {
    if (reason)
        m_openFailures[deviceId] = *reason;
    else
        m_openFailures.erase(deviceId);
}

// The renderer stays set, so the stream still counts as open and keeps its channel count.
void OfflineBackend::breakStream(const std::string& reason) {
    m_brokenReason = reason;
}

std::uint32_t OfflineBackend::channels() const noexcept {
    return m_renderer ? m_request.channels : 2;
}

bool OfflineBackend::renderInto(float* out, std::uint32_t frames) {
    if (!m_renderer || m_brokenReason) {
        std::fill(out, out + std::size_t{channels()} * frames, 0.0f);
        return false;
    }
    m_renderer->render(out, frames, RenderTiming{});
    return true;
}

std::vector<float> OfflineBackend::render(std::uint32_t frames, std::uint32_t blockSize) {
    const std::size_t width = channels();
    std::vector<float> out(width * frames);
    // A block size of 0 would never advance the loop. With 600 frames and blocks of 256, the
    // blocks are 256, 256 and 88.
    blockSize = std::max<std::uint32_t>(blockSize, 1);
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t block = std::min(blockSize, frames - done);
        renderInto(out.data() + width * done, block);
        done += block;
    }
    return out;
}

}  // namespace velmora
