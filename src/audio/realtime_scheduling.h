#pragma once

namespace velmora {

// Real-time (first-in, first-out) scheduling for the audio thread, so that busy programs of
// ordinary priority cannot delay a block past its deadline.
class RealtimeScheduling {
  public:
    // Any thread. The priority to ask for: a modest fixed one, lowered to what this user may
    // have (RLIMIT_RTPRIO) unless the process is privileged. 0 when nothing can be granted.
    static int audioPriority() noexcept;
    // The calling thread. 0 when the thread now runs with `priority`, otherwise the errno value
    // saying why not. One system call; no lock, allocation or I/O.
    static int raiseCallingThread(int priority) noexcept;
    // Every thread of this process whose name is `name` (Linux; elsewhere nothing). For threads
    // a library starts to carry our sound on, which would otherwise wait behind busy programs.
    // Returns how many now run with `priority`. Reads /proc: not for the audio thread.
    static int raiseThreadsNamed(const char* name, int priority) noexcept;
};

}  // namespace velmora
