/*
 * Picks a first-in, first-out priority this process may use and applies it, either to the calling
 * thread or to threads found by name. The number from audioPriority is meant to be handed to the
 * two raising functions, which refuse one below the policy's minimum. Platforms without the needed
 * calls get fallbacks that change nothing.
 */
#include "realtime_scheduling.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#define VELMORA_HAS_PTHREAD_SCHEDULING 1
#endif
#ifdef __linux__
#include <dirent.h>
#endif

namespace velmora {
namespace {

// Above every ordinary thread yet below the sound server's and the kernel's own real-time
// threads (interrupt handlers run at 50), so the system stays in charge.
constexpr int kPreferredPriority = 20;

}  // namespace

int RealtimeScheduling::audioPriority() noexcept {
#ifdef VELMORA_HAS_PTHREAD_SCHEDULING
    const int highest = std::min(kPreferredPriority, sched_get_priority_max(SCHED_FIFO));
    if (geteuid() == 0) return highest;
    rlimit allowance{};
    if (getrlimit(RLIMIT_RTPRIO, &allowance) != 0) return 0;
    if (allowance.rlim_cur == RLIM_INFINITY) return highest;
    // A limit of 10 gives 10, a limit of 95 gives 20, and 0 gives 0, which raiseCallingThread
    // answers with EPERM.
    return static_cast<int>(std::min<rlim_t>(allowance.rlim_cur, static_cast<rlim_t>(highest)));
#else
    return 0;
#endif
}

int RealtimeScheduling::raiseCallingThread(int priority) noexcept {
#ifdef VELMORA_HAS_PTHREAD_SCHEDULING
    // A priority of 0 is no real-time priority at all: the user has no allowance.
    if (priority < sched_get_priority_min(SCHED_FIFO)) return EPERM;
    sched_param parameters{};
    parameters.sched_priority = priority;
    // Returns the error number itself instead of setting errno, so the result can be passed
    // straight on.
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters);
#else
    (void)priority;
    return ENOTSUP;
#endif
}

int RealtimeScheduling::raiseThreadsNamed(const char* name, int priority) noexcept {
#ifdef __linux__
    if (priority < sched_get_priority_min(SCHED_FIFO)) return 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 0;
    sched_param parameters{};
    parameters.sched_priority = priority;
    int raised = 0;
    while (const dirent* entry = readdir(tasks)) {
        // Thread directories are named by their numeric id; this passes over "." and "..".
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", entry->d_name);
        FILE* comm = std::fopen(path, "r");
        // A thread may end between the listing and this open, so a missing file is no error.
        if (!comm) continue;
        char threadName[32] = {};
        const bool read = std::fgets(threadName, sizeof threadName, comm) != nullptr;
        std::fclose(comm);
        if (!read) continue;
        // The kernel ends the name with a newline, which would make the comparison below fail.
        threadName[std::strcspn(threadName, "\n")] = '\0';
        if (std::strcmp(threadName, name) != 0) continue;
        const auto thread = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
        // On Linux a thread id here changes that one thread, not the whole process.
        if (sched_setscheduler(thread, SCHED_FIFO, &parameters) == 0) ++raised;
    }
    closedir(tasks);
    return raised;
#else
    (void)name;
    (void)priority;
    return 0;
#endif
}

}  // namespace velmora
