#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace velmora {

// Asks the desktop sound server how many channels its default output has without holding up
// the caller: the question runs on a thread of its own, and a caller waits for its answer only
// briefly, taking the last answer known otherwise. A stalled server thus costs the UI thread
// at most the wait it allows, however long the server takes. An answer older than kFresh is
// asked again, so a default output that changed is seen by the next look. UI thread; the
// question's thread touches only the shared answer.
class SoundServerProbe {
  public:
    static constexpr std::chrono::milliseconds kFresh{2000};
    static constexpr std::chrono::milliseconds kDefaultWait{50};

    // `timeout`: how long one question may wait for the server.
    explicit SoundServerProbe(std::chrono::milliseconds timeout = std::chrono::milliseconds(500))
        : m_timeout(timeout) {}
    // Waits for a question still running (at most the layout's own timeout).
    ~SoundServerProbe();
    SoundServerProbe(const SoundServerProbe&) = delete;
    SoundServerProbe& operator=(const SoundServerProbe&) = delete;

    // Starts a question unless one runs or the last answer is fresh.
    void ask();
    // ask(), then waits up to `wait` for a running question; the latest answer known, or
    // nullopt when no server has answered yet.
    std::optional<int> channels(std::chrono::milliseconds wait = kDefaultWait);
    // Whether a question is still waiting for the server.
    bool asking() const;

  private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable answered;
        bool running = false;
        std::optional<int> channels;
        std::chrono::steady_clock::time_point answeredAt;
        bool everAnswered = false;
    };

    std::chrono::milliseconds m_timeout;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::thread m_thread;
};

}  // namespace velmora
