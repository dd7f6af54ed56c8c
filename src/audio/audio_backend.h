#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "playback_device.h"
#include "render_timing.h"

namespace velmora {

// What a backend calls for every block of its stream. Real-time: the call must not lock,
// allocate, log, throw or do I/O.
class AudioRenderer {
public:
    virtual ~AudioRenderer() = default;
    virtual void render(float* interleavedStereo, std::uint32_t frames, const RenderTiming& timing) noexcept = 0;
};

struct StreamRequest {
    int deviceId = -1;
    std::uint32_t sampleRate = 44100;
    std::uint32_t framesPerBuffer = 256;
};

// An output device layer. UI thread, except that the renderer runs on the backend's own thread.
// Throwing members throw AudioEngineError with a readable reason.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual void initialize() = 0;
    virtual void terminate() noexcept = 0;
    virtual std::vector<PlaybackDevice> devices() = 0;
    // The device the system prefers; throws when there is none.
    virtual int defaultDeviceId() = 0;

    // Opens and starts float stereo output calling `renderer` for every block.
    virtual void openStream(const StreamRequest& request, AudioRenderer& renderer) = 0;
    // After this returns the renderer is not called again.
    virtual void closeStream() noexcept = 0;
    virtual bool isStreamOpen() const noexcept = 0;
    // Polled on the UI thread while a stream is open: why it stopped delivering audio, once it
    // has (device unplugged, driver error, callbacks stalled); nothing while it is healthy.
    virtual std::optional<QString> pollFailure() noexcept = 0;
};

}  // namespace velmora
