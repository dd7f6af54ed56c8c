#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio_backend.h"

namespace velmora {

// Output straight to the desktop sound server (PulseAudio, or PipeWire through its PulseAudio
// service) through libpulse. The stream takes the output's own channel count and map with
// remixing and remapping off, so output n of the program is channel n of the device whatever
// names its map gives the channels (front/rear, surround, aux0..auxN). Its buffering lives in
// the server, where a stall of the server or of this program is absorbed; an underrun grows it
// (doubling, up to kMaxBufferSeconds) without stopping the sound, and it never shrinks by
// itself during a session.
//
// Devices: "default" follows the server's default output (a change of it ends the stream so the
// engine reopens it on the new one, with its channels); then each output by its description.
// Ids start at kFirstDeviceId.
//
// Threads: libpulse's threaded main loop calls the renderer on a thread of its own (raised to
// real-time priority where allowed), whose callbacks never lock or allocate; the server's
// outputs are listed by a second connection on an ordinary thread. Every other member runs on
// the UI thread and waits for the server only at initialize, for at most kConnectTimeout. What
// the UI thread looks at every 200 ms (pollFailure, ready, the counters) is mirrored in atomics
// and takes no lock; devices() and defaultDeviceId() take the listing loop's lock, and only
// opening, closing and growing the stream take the stream loop's. A server that goes away is
// reconnected in the background while the engine tries to reopen its stream.
class SoundServerBackend : public AudioBackend {
  public:
    static constexpr int kFirstDeviceId = 1000;
    // Buffering in the server unless the stream request chose another (see the README).
    static constexpr double kDefaultBufferSeconds = 0.1;
    static constexpr double kMinBufferSeconds = 0.005;
    static constexpr double kMaxBufferSeconds = 0.25;
    static constexpr std::chrono::milliseconds kConnectTimeout{500};

    SoundServerBackend();
    ~SoundServerBackend() override;
    SoundServerBackend(const SoundServerBackend&) = delete;
    SoundServerBackend& operator=(const SoundServerBackend&) = delete;

    // Connects to the server; throws when none answers in time. Never starts a server.
    void initialize() override;
    void terminate() noexcept override;
    // Empty while the server is not reachable.
    std::vector<PlaybackDevice> devices() override;
    int defaultDeviceId() override;
    void openStream(const StreamRequest& request, AudioRenderer& renderer) override;
    void closeStream() noexcept override;
    bool isStreamOpen() const noexcept override;
    std::optional<std::string> pollFailure() noexcept override;
    std::uint64_t underrunCount() const noexcept override;
    std::optional<std::string> takeSchedulingRefusal() noexcept override;
    std::optional<double> takeBufferGrowth() noexcept override;

    // Whether the server is connected and has told its outputs.
    bool ready() const;
    // Seconds of buffering the stream now asks the server for.
    double bufferSeconds() const noexcept;

  private:
    void connect();

    struct State;  // libpulse objects and what their callbacks share
    std::unique_ptr<State> m_state;
};

}  // namespace velmora
