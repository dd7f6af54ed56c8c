#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Everything counted since the last reset (the table and the probe's counts too).
RealtimeReport realtimeReport();
void resetRealtimeReport();

// From now on the program's own RealtimeSections count as RealtimeScopes of their thread, and
// each thread that entered one gets a row of its own. Called on the UI thread, before the
// threads it watches start; sections the UI thread enters itself are left out (libpulse calls a
// stream's state callback from within the UI thread's own connect).
void watchRealtimeSections();

struct RealtimeThreadReport {
    std::string thread;  // the kernel's name of the thread
    std::string where;   // the first section it entered
    std::uint64_t sections = 0;
    std::uint64_t allocations = 0;
    std::uint64_t releases = 0;
    std::uint64_t locks = 0;
    std::uint64_t libraryAllocations = 0;  // made by a function tolerateAllocationsFrom names
};
// Allocations a section makes from inside the library function `symbol` (its immediate caller
// is that function) are counted apart, as libraryAllocations, not as faults: for a library's
// bookkeeping that the program cannot avoid and the test bounds itself. False when the symbol
// is not loaded.
bool tolerateAllocationsFrom(const char* symbol);

// One row per thread that entered a section since the last reset.
std::vector<RealtimeThreadReport> realtimeThreadReports();
// The rows as a table for the test's output: thread, section, run, sections, locks,
// allocations, frees and the library's allocations.
std::string threadTable(const std::string& run, const std::vector<RealtimeThreadReport>& rows);

// Counts what the calling thread does while it lives, as a non-real-time thread that polls a
// real-time one: its allocations, its locks, and of those the locks of a mutex that a thread
// which entered a section has taken too (its loop's lock, say), which would make that thread
// wait.
class LockProbe {
  public:
    LockProbe() noexcept;
    ~LockProbe();
    LockProbe(const LockProbe&) = delete;
    LockProbe& operator=(const LockProbe&) = delete;
};

struct LockProbeReport {
    std::uint64_t allocations = 0;
    std::uint64_t locks = 0;
    std::uint64_t sharedLocks = 0;
};
LockProbeReport lockProbeReport();

}  // namespace velmora::test
