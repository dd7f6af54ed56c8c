#include "platform/wake_fd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace velmora {

WakeFd::WakeFd(QObject* parent) : QObject(parent), m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    // Without a descriptor (out of them) nobody is woken; the owner's own timers still run.
    if (m_fd < 0) return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WakeFd::onReadable);
}

WakeFd::~WakeFd() {
    delete m_notifier;
    if (m_fd >= 0) close(m_fd);
}

void WakeFd::wake() noexcept {
    if (m_fd < 0 || m_woken.exchange(true, std::memory_order_acq_rel)) return;
    const std::uint64_t one = 1;
    // Nonblocking: the counter never nears its ceiling, as only the first wake of a turn writes.
    [[maybe_unused]] const ssize_t written = write(m_fd, &one, sizeof one);
}

void WakeFd::onReadable() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t taken = read(m_fd, &count, sizeof count);
    // Cleared before the slots look at what the wakers left (a read-modify-write, so those
    // looks cannot move before it): whatever comes after it wakes us again.
    m_woken.exchange(false, std::memory_order_acq_rel);
    emit woken();
}

}  // namespace velmora
