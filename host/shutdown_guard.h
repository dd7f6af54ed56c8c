#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmora {

// Ends the process when tearing down after the window has closed takes longer than a limit.
// Everything the musician made is on disk by then (the setlist is saved after every change), and
// a program that lingers without a window, holding the sound device, cannot be started again
// before the next song. A stuck teardown writes one line on the terminal.
class ShutdownGuard {
  public:
    ShutdownGuard() = default;
    // Disarms and waits for the watching thread.
    ~ShutdownGuard();
    ShutdownGuard(const ShutdownGuard&) = delete;
    ShutdownGuard& operator=(const ShutdownGuard&) = delete;

    // From now on the teardown has `limit` to finish; after that the process ends with `exitCode`.
    void arm(std::chrono::milliseconds limit, int exitCode);

  private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::thread m_watcher;
};

}  // namespace velmora
