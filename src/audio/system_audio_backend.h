#pragma once

#include <memory>

#include "audio_backend.h"
#include "portaudio_backend.h"
#include "sound_server_backend.h"

namespace velmora {

// The machine's outputs: the desktop sound server's natively, where one answers, and every
// other device (sound cards through ALSA, JACK) through PortAudio. ALSA's devices that only
// hand their audio on to the sound server are left out while the server is reached natively:
// through them the server would remix a stream of more than two channels onto its own layout.
// Without a server, PortAudio serves them all, as before. UI thread, as AudioBackend.
class SystemAudioBackend : public AudioBackend {
  public:
    SystemAudioBackend();

    void initialize() override;
    void terminate() noexcept override;
    std::vector<PlaybackDevice> devices() override;
    int defaultDeviceId() override;
    void openStream(const StreamRequest& request, AudioRenderer& renderer) override;
    void closeStream() noexcept override;
    bool isStreamOpen() const noexcept override;
    std::optional<std::string> pollFailure() noexcept override;
    std::uint64_t underrunCount() const noexcept override;
    std::optional<std::string> takeSchedulingRefusal() noexcept override;
    std::optional<double> takeBufferGrowth() noexcept override;

  private:
    static bool onServer(int deviceId) { return deviceId >= SoundServerBackend::kFirstDeviceId; }
    AudioBackend& active() const;

    std::unique_ptr<SoundServerBackend> m_server;
    std::unique_ptr<PortAudioBackend> m_direct;
    bool m_serverUp = false;
    bool m_directUp = false;
    bool m_streamOnServer = false;
};

}  // namespace velmora
