/*
 * A second thread sleeps on a condition variable until the destructor sets the flag or the limit
 * passes, and ends the process only in the second case.
 */
#include "shutdown_guard.h"

#include <cstdio>
#include <cstdlib>

namespace velmora {

void ShutdownGuard::arm(std::chrono::milliseconds limit, int exitCode) {
    m_watcher = std::thread([this, limit, exitCode] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_finished.wait_for(lock, limit, [this] { return m_done; })) return;
        std::fprintf(stderr, "[App] Shutdown did not finish within %lld ms; ending the process\n",
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        // _Exit runs no destructors or atexit handlers, so a stuck teardown cannot block this exit
        // as well.
        std::_Exit(exitCode);
    });
}

ShutdownGuard::~ShutdownGuard() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_finished.notify_all();
    if (m_watcher.joinable()) m_watcher.join();
}

}  // namespace velmora
