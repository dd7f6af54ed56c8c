#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <atomic>

namespace velmora {

// Wakes the thread that owns it from any thread, real-time ones included: wake() writes to an
// eventfd at most once until the owner's event loop has seen it, and never locks or allocates
// (a queued call would allocate its event and take the receiver's lock). Wakes that come before
// the owner runs fold into one `woken`.
//
// Threads: wake() any; everything else, and `woken`, the thread that made it (the UI thread).
class WakeFd : public QObject {
    Q_OBJECT
  public:
    explicit WakeFd(QObject* parent = nullptr);
    ~WakeFd() override;
    WakeFd(const WakeFd&) = delete;
    WakeFd& operator=(const WakeFd&) = delete;

    void wake() noexcept;

  signals:
    // Emitted once per turn of the event loop that found a wake; a wake() from here on, even
    // from within a slot, is seen on the next turn.
    void woken();

  private:
    void onReadable();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::atomic<bool> m_woken{false};
};

}  // namespace velmora
