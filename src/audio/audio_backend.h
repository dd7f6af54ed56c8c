#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "playback_device.h"
#include "render_timing.h"

namespace velmora {

// What a backend calls for every block of its stream. Real-time: the call must not lock,
// allocate, log, throw or do I/O. `interleaved` holds frames * channels samples, `channels`
// being those of the stream request.
class AudioRenderer {
  public:
    virtual ~AudioRenderer() = default;
    virtual void render(float* interleaved, std::uint32_t frames,
                        const RenderTiming& timing) noexcept = 0;
};

// Output buffering, chosen for safety rather than latency: nothing here monitors live input and
// every click is placed to the sample, so a deeper buffer costs nothing audible, while a
// dropout is heard by the whole room. Soaking pad and click beside three compilers
// (bench/soak) dropped out with 9 ms or 23 ms of buffering and held with 35 ms; 35 ms keeps a
// key press heard within about 45 ms. Blocks of 384 frames wake the audio path a third less
// often than 256 (the program's share of a core while playing: about 1.5 % instead of 1.6 to
// 1.9 %); larger blocks at this latency left the device a deeper buffer than asked, and key
// presses took up to 70 ms to be heard.
inline constexpr std::uint32_t kDefaultFramesPerBuffer = 384;
inline constexpr double kDefaultOutputLatencySeconds = 0.035;
// The most outputs a stream opens with, whatever the device offers.
inline constexpr std::uint32_t kMaxOutputChannels = 16;

struct StreamRequest {
    int deviceId = -1;
    std::uint32_t sampleRate = 44100;
    std::uint32_t framesPerBuffer = kDefaultFramesPerBuffer;
    // How much audio the device may hold ahead of the listener; the backend rounds it to what
    // the device offers.
    double outputLatencySeconds = kDefaultOutputLatencySeconds;
    // Float outputs of the stream, 2 to kMaxOutputChannels.
    std::uint32_t channels = 2;
    // outputLatencySeconds was chosen rather than left at its default: a backend whose own
    // default differs (the sound server's) follows it.
    bool latencyChosen = false;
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

    // Opens and starts float output of `request.channels` outputs, calling `renderer` for every
    // block.
    virtual void openStream(const StreamRequest& request, AudioRenderer& renderer) = 0;
    // After this returns the renderer is not called again.
    virtual void closeStream() noexcept = 0;
    virtual bool isStreamOpen() const noexcept = 0;
    // Polled on the UI thread while a stream is open: why it stopped delivering audio, once it
    // has (device unplugged, driver error, callbacks stalled); nothing while it is healthy.
    virtual std::optional<std::string> pollFailure() noexcept = 0;

    // UI thread. Blocks the device played before they were ready (heard as dropouts), counted
    // since the stream opened.
    virtual std::uint64_t underrunCount() const noexcept { return 0; }
    // UI thread. Why the audio thread runs without real-time scheduling, once it has asked and
    // been refused; afterwards, and when it was granted, nothing.
    virtual std::optional<std::string> takeSchedulingRefusal() noexcept { return std::nullopt; }
    // UI thread. The stream's new buffering in seconds, once it has grown after an underrun;
    // nothing otherwise.
    virtual std::optional<double> takeBufferGrowth() noexcept { return std::nullopt; }
};

}  // namespace velmora
