/*
 * Runs the blocking channel query on a worker thread and keeps its result in the shared state,
 * where the mutex guards every field the two threads exchange. `running` admits one question at a
 * time, and its clearing wakes a caller waiting in channels().
 */
#include "sound_server_probe.h"

#include "sound_server_layout.h"

namespace velmora {

SoundServerProbe::~SoundServerProbe() {
    if (m_thread.joinable()) m_thread.join();
}

void SoundServerProbe::ask() {
    {
        const std::lock_guard lock(m_shared->mutex);
        if (m_shared->running) return;
        if (m_shared->everAnswered &&
            std::chrono::steady_clock::now() - m_shared->answeredAt < kFresh)
            return;
        m_shared->running = true;
    }
    // Assigning over a thread that is still joinable would end the program.
    if (m_thread.joinable()) m_thread.join();  // finished: it cleared `running`
    m_thread = std::thread([shared = m_shared, timeout = m_timeout] {
        const std::optional<int> channels = SoundServerLayout::defaultOutputChannels(timeout);
        const std::lock_guard lock(shared->mutex);
        // A server that did not answer this time keeps the last answer it gave.
        if (channels) shared->channels = channels;
        // Stamped after a failed question too, so an absent server is not asked again until kFresh
        // has passed.
        shared->answeredAt = std::chrono::steady_clock::now();
        shared->everAnswered = true;
        shared->running = false;
        shared->answered.notify_all();
    });
}

bool SoundServerProbe::asking() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->running;
}

std::optional<int> SoundServerProbe::channels(std::chrono::milliseconds wait) {
    ask();
    std::unique_lock lock(m_shared->mutex);
    m_shared->answered.wait_for(lock, wait, [this] { return !m_shared->running; });
    return m_shared->channels;
}

}  // namespace velmora
