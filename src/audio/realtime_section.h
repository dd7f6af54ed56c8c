#pragma once

#include <atomic>

namespace velmora {

// Marks a stretch of code on a real-time thread (the audio callback's, JACK's, the MIDI
// sender's turns) that must not lock, allocate, free or do I/O, so that a test can watch it.
// Nobody watches in the program: entering then costs one relaxed load. A watcher is installed
// once, before the threads it watches start, and stays for the life of the process.
//
// Threads: any; the watcher is called on the thread that enters and leaves, nested sections
// included, and must itself be real-time safe.
class RealtimeSection {
  public:
    // `where` names the stretch for a report: a string literal, kept, never copied.
    using Watcher = void (*)(const char* where, bool entering) noexcept;

    static void setWatcher(Watcher watcher) noexcept;

    explicit RealtimeSection(const char* where) noexcept
        : m_watcher(s_watcher.load(std::memory_order_relaxed)), m_where(where) {
        if (m_watcher) m_watcher(m_where, true);
    }
    ~RealtimeSection() {
        if (m_watcher) m_watcher(m_where, false);
    }
    RealtimeSection(const RealtimeSection&) = delete;
    RealtimeSection& operator=(const RealtimeSection&) = delete;

  private:
    static std::atomic<Watcher> s_watcher;
    // The one that saw the entry sees the leaving, even if another is installed meanwhile.
    Watcher m_watcher;
    const char* m_where;
};

}  // namespace velmora
