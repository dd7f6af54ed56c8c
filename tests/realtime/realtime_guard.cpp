/*
 * Replaces the allocation functions, operator new and delete and the pthread lock calls of the
 * whole program with versions that count and then forward to the real ones. Each replacement
 * passes its caller's address to note(), which counts while the current thread is inside a
 * RealtimeScope. The counters and the first caller are shared by all threads, whereas the scope
 * depth belongs to one. A test resets the counters, runs code inside a scope and, after leaving
 * it, reads the result with realtimeReport().
 */
#include "realtime_guard.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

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

std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::uint64_t> g_releases{0};
std::atomic<std::uint64_t> g_locks{0};
// Kept as a raw address because turning it into a name allocates, which must not happen inside the
// replacements.
std::atomic<void*> g_firstCaller{nullptr};

// Runs inside malloc and the lock functions, so it must not allocate or lock itself or it would
// recurse. The exchange succeeds only while the stored address is null, so later callers raise the
// count but leave the first one in place.
inline void note(std::atomic<std::uint64_t>& counter, void* caller) noexcept {
    if (t_scopeDepth == 0) return;
    counter.fetch_add(1, std::memory_order_relaxed);
    void* expected = nullptr;
    g_firstCaller.compare_exchange_strong(expected, caller);
}

// Has to be expanded directly in the replacement function: inside a helper it would yield an
// address in the replacement instead of in the code that called it.
#define VELMORA_CALLER __builtin_extract_return_addr(__builtin_return_address(0))

// The next definition of a lock function, looked up once (idempotently, so a race is harmless).
template <typename Function>
Function* nextDefinition(std::atomic<Function*>& cache, const char* name) noexcept {
    Function* function = cache.load(std::memory_order_acquire);
    if (!function) {
        // RTLD_NEXT skips the definition in this program; a plain lookup could find the
        // replacement again and recurse without end.
        function = reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
        cache.store(function, std::memory_order_release);
    }
    return function;
}

using MutexFunction = int(pthread_mutex_t*);
using RwlockFunction = int(pthread_rwlock_t*);
// One cache per function, since the two mutex functions share a type. The null values are
// constant-initialized, so locks taken during static initialization already find them in place.
std::atomic<MutexFunction*> g_mutexLock{nullptr};
std::atomic<MutexFunction*> g_mutexTrylock{nullptr};
std::atomic<RwlockFunction*> g_rwlockRdlock{nullptr};
std::atomic<RwlockFunction*> g_rwlockWrlock{nullptr};

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
    note(g_allocations, VELMORA_CALLER);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    note(g_allocations, VELMORA_CALLER);
    return __libc_calloc(count, size);
}

// Counts as one allocation whether the block grows, shrinks or moves; no release is recorded.
void* realloc(void* pointer, std::size_t size) {
    note(g_allocations, VELMORA_CALLER);
    return __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
    note(g_allocations, VELMORA_CALLER);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    note(g_allocations, VELMORA_CALLER);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    note(g_allocations, VELMORA_CALLER);
    // The alignment must be a power of two and at least the size of a pointer: 16 & 15 is 0 and
    // passes, 24 & 23 is 16 and is refused. Errors are returned as codes and leave *result
    // untouched; the call has been counted by then.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer) return ENOMEM;
    *result = pointer;
    return 0;
}

void free(void* pointer) {
    // Freeing null releases nothing, so it does not count as a violation.
    if (pointer) note(g_releases, VELMORA_CALLER);
    __libc_free(pointer);
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    note(g_locks, VELMORA_CALLER);
    return nextDefinition(g_mutexLock, "pthread_mutex_lock")(mutex);
}

// The attempt counts even when the mutex is busy and the call fails.
int pthread_mutex_trylock(pthread_mutex_t* mutex) {
    note(g_locks, VELMORA_CALLER);
    return nextDefinition(g_mutexTrylock, "pthread_mutex_trylock")(mutex);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    note(g_locks, VELMORA_CALLER);
    return nextDefinition(g_rwlockRdlock, "pthread_rwlock_rdlock")(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    note(g_locks, VELMORA_CALLER);
    return nextDefinition(g_rwlockWrlock, "pthread_rwlock_wrlock")(lock);
}

}  // extern "C"

// operator new and delete are counted where they are called, so the report names the caller
// rather than the standard library.
namespace {

// Goes straight to __libc_malloc, so one new is not counted a second time by the malloc above. A
// size of 0 becomes 1 because new must return a non-null pointer, while malloc(0) may return null
// and would look like a failure.
void* allocateOrThrow(std::size_t size, void* caller) {
    note(g_allocations, caller);
    if (void* pointer = __libc_malloc(size ? size : 1)) return pointer;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment, void* caller) {
    note(g_allocations, caller);
    if (void* pointer = __libc_memalign(static_cast<std::size_t>(alignment), size ? size : 1))
        return pointer;
    throw std::bad_alloc();
}

// Serves plain, array, sized and aligned deletes alike, because __libc_free accepts blocks from
// both __libc_malloc and __libc_memalign.
void release(void* pointer, void* caller) noexcept {
    if (pointer) note(g_releases, caller);
    __libc_free(pointer);
}

}  // namespace

void* operator new(std::size_t size) {
    return allocateOrThrow(size, VELMORA_CALLER);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size, VELMORA_CALLER);
}
// Reports failure by returning null, so it cannot share allocateOrThrow().
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    note(g_allocations, VELMORA_CALLER);
    return __libc_malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    note(g_allocations, VELMORA_CALLER);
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

// A depth rather than a flag lets scopes nest: after 0, 1, 2, leaving the inner scope gives 1 and
// counting goes on. The depth is per thread, so a scope must end on the thread where it began.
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

// Call it outside any scope, since building the strings and demangling allocate and would be
// counted themselves. The counters are loaded one by one, so they form a consistent set only when
// no thread is counting meanwhile.
RealtimeReport realtimeReport() {
    RealtimeReport report;
    report.allocations = g_allocations.load();
    report.releases = g_releases.load();
    report.locks = g_locks.load();
    if (void* caller = g_firstCaller.load()) {
        Dl_info info{};
        // dladdr can succeed by finding the containing library while no symbol matches the
        // address, so the name needs its own check.
        if (dladdr(caller, &info) != 0 && info.dli_sname) {
            int status = 0;
            // The demangled name is a malloc'd buffer that must be freed here. A name that cannot
            // be demangled gives a nonzero status and is reported as it stands.
            char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            report.firstCaller = status == 0 && demangled ? demangled : info.dli_sname;
            std::free(demangled);
        } else {
            report.firstCaller = "an unnamed function";
        }
    }
    return report;
}

// The first caller must be cleared along with the counts, or note() would keep naming the one from
// the previous run. Reset between scopes, as the four stores are separate.
void resetRealtimeReport() {
    g_allocations = 0;
    g_releases = 0;
    g_locks = 0;
    g_firstCaller = nullptr;
}

}  // namespace velmora::test
