/*
 * Replaces the C allocation functions, four pthread lock functions and operator new and delete for
 * the whole program, and counts calls made while the calling thread is inside a guarded stretch.
 * Each replacement hands its caller's address to note, which decides from thread-local depths what
 * to count, and then the call goes on to glibc. The depth is raised by RealtimeScope, or by the
 * program's own sections once watchRealtimeSections has installed watchSection, which also gives
 * threads rows in a fixed table. The counting runs inside malloc itself, so its state is
 * thread-locals, atomics and fixed arrays that need no heap.
 */
#include "realtime_guard.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "audio/realtime_section.h"

// glibc's own entry points, which the replacements below forward to without recursion.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

// Plain int in the executable's own TLS block: reading it allocates nothing, even on a thread
// that has just started.
thread_local int t_scopeDepth = 0;
// Raised by LockProbe and independent of t_scopeDepth: a call made under both is counted in both
// places.
thread_local int t_probeDepth = 0;
thread_local int t_slot = -1;  // the thread's row of the table, once it entered a section
// Set on the thread that calls watchRealtimeSections, whose own sections watchSection then
// ignores.
thread_local bool t_unwatched = false;

std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::uint64_t> g_releases{0};
std::atomic<std::uint64_t> g_locks{0};
// The return address of the first counted call since the last reset; null while there has been
// none.
std::atomic<void*> g_firstCaller{nullptr};

// The enumerators index the count arrays of the rows and the probe; kCounters comes last and gives
// their size.
enum Counter { kAllocations, kReleases, kLocks, kSections, kTolerated, kCounters };

// Functions of a library whose allocations are counted apart (their own bookkeeping, which the
// program cannot avoid) rather than as faults: [begin, end) of their code.
struct CodeRange {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
};
// An unused entry is [0, 0), which no address can fall into.
std::array<CodeRange, 8> g_tolerated;

bool tolerated(void* caller) noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(caller);
    for (const CodeRange& range : g_tolerated)
        if (at >= range.begin.load(std::memory_order_relaxed) &&
            at < range.end.load(std::memory_order_relaxed))
            return true;
    return false;
}

// One row per thread that entered a RealtimeSection; rows are never given back, so a row's
// index stays valid for its thread's whole life.
struct ThreadRow {
    std::array<char, 16> name{};  // the kernel's name of the thread: 15 characters and a nul
    std::atomic<const char*> where{nullptr};
    std::array<std::atomic<std::uint64_t>, kCounters> counts{};
};
constexpr int kRows = 64;
std::array<ThreadRow, kRows> g_rows;
// Counts requests for a row, so it can pass kRows; readers must clamp it.
std::atomic<int> g_rowCount{0};

// Every lock a thread that entered a section has taken, inside its sections or not: what the
// loop's own thread holds while it waits and dispatches.
constexpr std::size_t kWatchedLocks = 256;
// Filled from the front and never cleared, not even by a reset, so the first null slot ends a
// search.
std::array<std::atomic<void*>, kWatchedLocks> g_realtimeLocks{};

std::array<std::atomic<std::uint64_t>, kCounters> g_probe{};
std::atomic<std::uint64_t> g_probeSharedLocks{0};

void rememberRealtimeLock(void* lock) noexcept {
    for (std::atomic<void*>& slot : g_realtimeLocks) {
        void* seen = slot.load(std::memory_order_acquire);
        if (seen == lock) return;
        // A failed exchange loads the winner's value into seen. If another thread has just stored
        // the same lock, the work is done; otherwise the search moves to the next slot. Once all
        // slots are taken, a new lock is not recorded.
        if (seen == nullptr && (slot.compare_exchange_strong(seen, lock) || seen == lock)) return;
    }
}

bool takenByARealtimeThread(void* lock) noexcept {
    for (const std::atomic<void*>& slot : g_realtimeLocks) {
        void* seen = slot.load(std::memory_order_acquire);
        if (seen == lock) return true;
        if (seen == nullptr) return false;
    }
    return false;
}

// Order matters here: the lock is remembered before the depth is looked at, so a lock that a
// watched thread takes between its sections is known too. Then the probe counts, and last the
// scope, which returns early when the thread is not in one.
inline void note(std::atomic<std::uint64_t>& counter, void* caller, Counter kind,
                 void* lock = nullptr) noexcept {
    if (lock && t_slot >= 0) rememberRealtimeLock(lock);
    if (t_probeDepth > 0) {
        g_probe[kind].fetch_add(1, std::memory_order_relaxed);
        // Counts as shared only if a watched thread had already taken this lock by now; a later
        // take does not change the count.
        if (lock && takenByARealtimeThread(lock))
            g_probeSharedLocks.fetch_add(1, std::memory_order_relaxed);
    }
    if (t_scopeDepth == 0) return;
    // A tolerated allocation goes to the thread's row alone, staying out of the total and never
    // becoming the first caller. Without a row there is nowhere to put it, so it counts like any
    // other.
    if (kind == kAllocations && t_slot >= 0 && tolerated(caller)) {
        g_rows[t_slot].counts[kTolerated].fetch_add(1, std::memory_order_relaxed);
        return;
    }
    counter.fetch_add(1, std::memory_order_relaxed);
    if (t_slot >= 0) g_rows[t_slot].counts[kind].fetch_add(1, std::memory_order_relaxed);
    // The exchange succeeds only while the address is null, so later calls leave the first one in
    // place.
    void* expected = nullptr;
    g_firstCaller.compare_exchange_strong(expected, caller);
}

// The section watcher, called at both ends of a section on the thread that runs it. The first call
// claims a row. A thread that finds all 64 taken keeps t_slot at -1: its calls still reach the
// totals, but no row.
void watchSection(const char* where, bool entering) noexcept {
    if (t_unwatched) return;
    if (t_slot < 0) {
        const int row = g_rowCount.fetch_add(1);
        if (row < kRows) {
            // For the calling thread glibc asks the kernel (prctl): nothing allocated.
            pthread_getname_np(pthread_self(), g_rows[row].name.data(), g_rows[row].name.size());
            g_rows[row].where.store(where);
            t_slot = row;
        }
    }
    if (entering) {
        ++t_scopeDepth;
        if (t_slot >= 0) g_rows[t_slot].counts[kSections].fetch_add(1, std::memory_order_relaxed);
    } else {
        --t_scopeDepth;
    }
}

// Has to be a macro: expanded in the replacement function itself, level 0 is the address that
// function returns to. Inside a helper it would name the replacement instead.
#define VELMORA_CALLER __builtin_extract_return_addr(__builtin_return_address(0))

// The next definition of a lock function, looked up once (idempotently, so a race is harmless).
template <typename Function>
Function* nextDefinition(std::atomic<Function*>& cache, const char* name) noexcept {
    Function* function = cache.load(std::memory_order_acquire);
    if (!function) {
        // RTLD_NEXT searches the objects loaded after this one and so finds the real function; a
        // plain lookup would return the replacement and recurse.
        function = reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
        cache.store(function, std::memory_order_release);
    }
    return function;
}

using MutexFunction = int(pthread_mutex_t*);
using RwlockFunction = int(pthread_rwlock_t*);
std::atomic<MutexFunction*> g_mutexLock{nullptr};
std::atomic<MutexFunction*> g_mutexTrylock{nullptr};
std::atomic<RwlockFunction*> g_rwlockRdlock{nullptr};
std::atomic<RwlockFunction*> g_rwlockWrlock{nullptr};

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
    note(g_allocations, VELMORA_CALLER, kAllocations);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    note(g_allocations, VELMORA_CALLER, kAllocations);
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
    note(g_allocations, VELMORA_CALLER, kAllocations);
    return __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
    note(g_allocations, VELMORA_CALLER, kAllocations);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    note(g_allocations, VELMORA_CALLER, kAllocations);
    return __libc_memalign(alignment, size);
}

// The call is noted before its arguments are checked, so a rejected one counts as well. The
// alignment must be a power of two and at least a pointer's size: 24 & 23 is 16, giving EINVAL,
// while 32 & 31 is 0 and passes. Errors are returned and leave *result untouched.
int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    note(g_allocations, VELMORA_CALLER, kAllocations);
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer) return ENOMEM;
    *result = pointer;
    return 0;
}

void free(void* pointer) {
    // Freeing null does nothing to the heap and is not counted.
    if (pointer) note(g_releases, VELMORA_CALLER, kReleases);
    __libc_free(pointer);
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    note(g_locks, VELMORA_CALLER, kLocks, mutex);
    return nextDefinition(g_mutexLock, "pthread_mutex_lock")(mutex);
}

// Counted before the attempt, so a trylock that fails to get the mutex counts too.
int pthread_mutex_trylock(pthread_mutex_t* mutex) {
    note(g_locks, VELMORA_CALLER, kLocks, mutex);
    return nextDefinition(g_mutexTrylock, "pthread_mutex_trylock")(mutex);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    note(g_locks, VELMORA_CALLER, kLocks, lock);
    return nextDefinition(g_rwlockRdlock, "pthread_rwlock_rdlock")(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    note(g_locks, VELMORA_CALLER, kLocks, lock);
    return nextDefinition(g_rwlockWrlock, "pthread_rwlock_wrlock")(lock);
}

}  // extern "C"

// operator new and delete are counted where they are called, so the report names the caller
// rather than the standard library.
namespace {

// Calls __libc_malloc directly, as going through malloc above would count the allocation twice. A
// size of 0 becomes 1 because operator new must return a non-null pointer even then, which
// malloc(0) does not promise.
void* allocateOrThrow(std::size_t size, void* caller) {
    note(g_allocations, caller, kAllocations);
    if (void* pointer = __libc_malloc(size ? size : 1)) return pointer;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment, void* caller) {
    note(g_allocations, caller, kAllocations);
    if (void* pointer = __libc_memalign(static_cast<std::size_t>(alignment), size ? size : 1))
        return pointer;
    throw std::bad_alloc();
}

// One path serves every form of delete, aligned or not, since the forms of new above all take
// their memory from glibc's allocator and __libc_free accepts it without size or alignment.
void release(void* pointer, void* caller) noexcept {
    if (pointer) note(g_releases, caller, kReleases);
    __libc_free(pointer);
}

}  // namespace

void* operator new(std::size_t size) {
    return allocateOrThrow(size, VELMORA_CALLER);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size, VELMORA_CALLER);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Noted here rather than through allocateOrThrow, because this form reports failure by
    // returning null.
    note(g_allocations, VELMORA_CALLER, kAllocations);
    return __libc_malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    note(g_allocations, VELMORA_CALLER, kAllocations);
    return __libc_malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAlignedOrThrow(size, alignment, VELMORA_CALLER);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAlignedOrThrow(size, alignment, VELMORA_CALLER);
}
void operator delete(void* pointer) noexcept {
    release(pointer, VELMORA_CALLER);
}
void operator delete[](void* pointer) noexcept {
    release(pointer, VELMORA_CALLER);
}
void operator delete(void* pointer, std::size_t) noexcept {
    release(pointer, VELMORA_CALLER);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    release(pointer, VELMORA_CALLER);
}
void operator delete(void* pointer, std::align_val_t) noexcept {
    release(pointer, VELMORA_CALLER);
}
void operator delete[](void* pointer, std::align_val_t) noexcept {
    release(pointer, VELMORA_CALLER);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept {
    release(pointer, VELMORA_CALLER);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept {
    release(pointer, VELMORA_CALLER);
}

namespace velmora::test {

// A depth rather than a flag, so scopes may nest with each other and with watched sections;
// counting stops when the outermost ends. Construction and destruction must happen on the same
// thread.
RealtimeScope::RealtimeScope() noexcept {
    ++t_scopeDepth;
}
RealtimeScope::~RealtimeScope() {
    --t_scopeDepth;
}

std::string RealtimeReport::describe() const {
    return std::to_string(allocations) + " allocations, " + std::to_string(releases) + " frees, " +
           std::to_string(locks) + " locks" +
           (firstCaller.empty() ? "" : "; first from " + firstCaller);
}

RealtimeReport realtimeReport() {
    RealtimeReport report;
    report.allocations = g_allocations.load();
    report.releases = g_releases.load();
    report.locks = g_locks.load();
    if (void* caller = g_firstCaller.load()) {
        Dl_info info{};
        // dladdr can find the library and still have no symbol for the address, as with a static
        // function, so the name is checked separately.
        if (dladdr(caller, &info) != 0 && info.dli_sname) {
            int status = 0;
            char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            // Demangling fails for a plain C name, which is then used as it stands.
            report.firstCaller = status == 0 && demangled ? demangled : info.dli_sname;
            std::free(demangled);
        } else {
            report.firstCaller = "an unnamed function";
        }
    }
    return report;
}

// Zeroes the counts but keeps the rows, since running threads hold their index in t_slot. The
// remembered locks stay as well.
void resetRealtimeReport() {
    g_allocations = 0;
    g_releases = 0;
    g_locks = 0;
    g_firstCaller = nullptr;
    for (ThreadRow& row : g_rows)
        for (std::atomic<std::uint64_t>& count : row.counts) count = 0;
    for (std::atomic<std::uint64_t>& count : g_probe) count = 0;
    g_probeSharedLocks = 0;
}

// Takes the function's length from its ELF symbol entry: one at 0x1000 with st_size 0x40 covers
// return addresses 0x1000 to 0x103f. Also returns false when all eight ranges are in use.
bool tolerateAllocationsFrom(const char* symbol) {
    void* function = dlsym(RTLD_DEFAULT, symbol);
    Dl_info info{};
    ElfW(Sym)* entry = nullptr;
    if (!function ||
        dladdr1(function, &info, reinterpret_cast<void**>(&entry), RTLD_DL_SYMENT) == 0 || !entry)
        return false;
    for (CodeRange& range : g_tolerated) {
        // A nonzero end marks a range as taken.
        if (range.end.load() != 0) continue;
        const auto begin = reinterpret_cast<std::uintptr_t>(function);
        range.begin.store(begin);
        range.end.store(begin + entry->st_size);
        return true;
    }
    return false;
}

void watchRealtimeSections() {
    RealtimeSection::setWatcher(&watchSection);
    // Affects only sections reported through the watcher; a RealtimeScope on this thread still
    // counts, as it raises the depth itself.
    t_unwatched = true;
}

std::vector<RealtimeThreadReport> realtimeThreadReports() {
    std::vector<RealtimeThreadReport> reports;
    const int rows = std::min(g_rowCount.load(), kRows);
    for (int i = 0; i < rows; ++i) {
        const ThreadRow& row = g_rows[static_cast<std::size_t>(i)];
        // Rows outlive a reset, so one without sections belongs to a thread that has entered none
        // since.
        if (row.counts[kSections] == 0) continue;
        const char* where = row.where.load();
        reports.push_back({row.name.data(), where ? where : "", row.counts[kSections],
                           row.counts[kAllocations], row.counts[kReleases], row.counts[kLocks],
                           row.counts[kTolerated]});
    }
    return reports;
}

std::string threadTable(const std::string& run, const std::vector<RealtimeThreadReport>& rows) {
    std::string table;
    char line[256];
    // The widths match those of the rows below so that the columns line up; change both together.
    // snprintf cuts a line at 255 characters.
    std::snprintf(line, sizeof line, "%-16s %-20s %-30s %9s %6s %12s %6s %9s\n", "thread",
                  "section", "run", "sections", "locks", "allocations", "frees", "library");
    table += line;
    for (const RealtimeThreadReport& row : rows) {
        std::snprintf(line, sizeof line, "%-16s %-20s %-30s %9llu %6llu %12llu %6llu %9llu\n",
                      row.thread.c_str(), row.where.c_str(), run.c_str(),
                      static_cast<unsigned long long>(row.sections),
                      static_cast<unsigned long long>(row.locks),
                      static_cast<unsigned long long>(row.allocations),
                      static_cast<unsigned long long>(row.releases),
                      static_cast<unsigned long long>(row.libraryAllocations));
        table += line;
    }
    return table;
}

LockProbe::LockProbe() noexcept {
    ++t_probeDepth;
}
LockProbe::~LockProbe() {
    --t_probeDepth;
}

// The probe's counts are shared by all threads and add up over every LockProbe since the last
// reset.
LockProbeReport lockProbeReport() {
    return {g_probe[kAllocations], g_probe[kLocks], g_probeSharedLocks};
}

}  // namespace velmora::test
