#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <array>

namespace velmora {

// Turns SIGTERM, SIGINT and SIGHUP (a session logging out, Ctrl+C in a terminal, a service
// manager stopping the program) into an orderly quit of the event loop, so the teardown runs:
// the setlist is saved already, but the Link session is left with a goodbye to the peers and
// the sound device is closed. A second signal while quitting ends the process at once, as a
// signal always did. One per process; the UI thread.
class QuitOnSignal : public QObject {
    Q_OBJECT
  public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;
    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

    // Whether the handlers are in place (a socket pair could be made).
    bool installed() const { return m_notifier != nullptr; }

  signals:
    // The signal's number, just before the event loop is asked to quit.
    void received(int signal);

  private:
    void takeSignal();

    std::array<int, 2> m_pipe{-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace velmora
