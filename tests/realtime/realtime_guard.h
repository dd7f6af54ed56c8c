#pragma once

#include <cstdint>
#include <string>

namespace velmora::test {

// What the audio callback must never do.
enum class RealtimeViolation : std::uint8_t { allocate, release, lock };

// Counts heap allocations, frees and lock acquisitions made on the calling thread while a
// RealtimeScope is alive. The program's malloc family, operator new/delete and pthread locks are
// replaced in this test binary, so nothing reaches the heap or a pthread lock unseen, whichever
// library makes the call. Other threads (workers decoding sounds, Qt's own) are not counted. A
// QMutex taken without contention never leaves its inline fast path and is not seen; the audio
// code includes no Qt locking header.
class RealtimeScope {
  public:
    RealtimeScope() noexcept;
    ~RealtimeScope();
    RealtimeScope(const RealtimeScope&) = delete;
    RealtimeScope& operator=(const RealtimeScope&) = delete;
};

struct RealtimeReport {
    std::uint64_t allocations = 0;
    std::uint64_t releases = 0;
    std::uint64_t locks = 0;
    std::string firstCaller;  // the symbol that made the first forbidden call, when known

    bool clean() const { return allocations == 0 && releases == 0 && locks == 0; }
    std::string describe() const;
};

// Everything counted since the last reset.
RealtimeReport realtimeReport();
void resetRealtimeReport();

}  // namespace velmora::test
