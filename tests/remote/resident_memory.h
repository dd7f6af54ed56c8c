#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace velmora::test {

// The process's resident memory (VmRSS of /proc/self/status) watched from a thread of its own
// every few milliseconds while it lives: how far it rose above where it stood at the start.
class ResidentMemory {
  public:
    ResidentMemory();
    ~ResidentMemory();
    ResidentMemory(const ResidentMemory&) = delete;
    ResidentMemory& operator=(const ResidentMemory&) = delete;

    static std::int64_t nowBytes();
    // The highest rise seen so far, and the rise now.
    std::int64_t peakGrowth() const { return m_peak.load() - m_start; }
    std::int64_t growthNow() const { return nowBytes() - m_start; }

  private:
    const std::int64_t m_start;
    std::atomic<std::int64_t> m_peak;
    std::atomic<bool> m_watching{true};
    std::thread m_thread;
};

}  // namespace velmora::test
