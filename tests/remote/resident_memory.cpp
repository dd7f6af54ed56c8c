#include "resident_memory.h"

#include <malloc.h>

#include <chrono>
#include <fstream>
#include <string>

namespace velmora::test {

namespace {
// What earlier work freed goes back to the system first, so a rise is this attack's own and not
// hidden by memory the allocator kept from before.
std::int64_t trimmedBytes() {
    ::malloc_trim(0);
    return ResidentMemory::nowBytes();
}
}  // namespace

ResidentMemory::ResidentMemory() : m_start(trimmedBytes()), m_peak(m_start) {
    m_thread = std::thread([this] {
        while (m_watching.load()) {
            const std::int64_t now = nowBytes();
            std::int64_t peak = m_peak.load();
            while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

ResidentMemory::~ResidentMemory() {
    m_watching.store(false);
    m_thread.join();
}

std::int64_t ResidentMemory::nowBytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            std::int64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

}  // namespace velmora::test
