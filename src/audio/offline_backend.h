#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "audio_backend.h"

namespace velmora {

// A backend without a device: the owner pulls blocks of any size with render(), on its own
// thread, so tests and benchmarks hear exactly what the mixer produces, frame by frame. It can
// also be told to fail, to exercise the engine's error paths.
class OfflineBackend : public AudioBackend {
  public:
    OfflineBackend();

    void initialize() override;
    void terminate() noexcept override {}
    std::vector<PlaybackDevice> devices() override;
    int defaultDeviceId() override;
    void openStream(const StreamRequest& request, AudioRenderer& renderer) override;
    void closeStream() noexcept override { m_renderer = nullptr; }
    bool isStreamOpen() const noexcept override { return m_renderer != nullptr; }
    std::optional<std::string> pollFailure() noexcept override;
    std::uint64_t underrunCount() const noexcept override { return m_underruns; }
    std::optional<std::string> takeSchedulingRefusal() noexcept override {
        return std::exchange(m_schedulingRefusal, {});
    }

    // Renders `frames` frames in blocks of `blockSize` (the last one may be shorter) and returns
    // them interleaved, channels() samples per frame. With no stream open the frames are silence.
    std::vector<float> render(std::uint32_t frames, std::uint32_t blockSize = 256);
    // Renders one block into `out` (frames * channels() floats). False, leaving `out` silent,
    // with no stream.
    bool renderInto(float* out, std::uint32_t frames);
    // Outputs per frame: those of the open stream, 2 without one.
    std::uint32_t channels() const noexcept;

    // Test controls.
    void setDevices(std::vector<PlaybackDevice> devices) { m_devices = std::move(devices); }
    void failInitialize(std::optional<std::string> reason) {
        m_initializeFailure = std::move(reason);
    }
    // Opening device `deviceId` fails with `reason` (nothing: opens again).
    void failOpen(int deviceId, std::optional<std::string> reason);
    // The open stream dies: it renders nothing more and the next poll reports `reason`.
    void breakStream(const std::string& reason);
    // The device played `count` blocks before they were ready.
    void addUnderruns(std::uint64_t count) { m_underruns += count; }
    void refuseScheduling(const std::string& reason) { m_schedulingRefusal = reason; }
    const StreamRequest& openedRequest() const { return m_request; }
    int openedDeviceId() const { return m_request.deviceId; }
    int openCount() const { return m_openCount; }

  private:
    std::vector<PlaybackDevice> m_devices;
    std::optional<std::string> m_initializeFailure;
    std::map<int, std::string> m_openFailures;
    std::optional<std::string> m_brokenReason;
    AudioRenderer* m_renderer = nullptr;
    StreamRequest m_request;
    std::uint64_t m_underruns = 0;
    std::optional<std::string> m_schedulingRefusal;
    int m_openCount = 0;
};

}  // namespace velmora
