/*
 * Keeps the process-wide watcher pointer that each section loads on entry.
 */
#include "realtime_section.h"

namespace velmora {

std::atomic<RealtimeSection::Watcher> RealtimeSection::s_watcher{nullptr};

void RealtimeSection::setWatcher(Watcher watcher) noexcept {
    // Relaxed suffices: starting the watched threads afterwards makes the store visible.
    s_watcher.store(watcher, std::memory_order_relaxed);
}

}  // namespace velmora
