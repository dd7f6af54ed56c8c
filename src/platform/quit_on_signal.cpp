#include "platform/quit_on_signal.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <csignal>

#include "platform/debug_log.h"

namespace velmora {
namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

// A signal handler can reach nothing but what is global; it only writes the signal's number
// into the socket the UI thread watches, which is all a handler may safely do.
std::atomic<int> g_writeEnd{-1};

extern "C" void onSignal(int signal) {
    const int fd = g_writeEnd.load();
    if (fd < 0) return;
    const auto byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}

void handleWith(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) sigaction(signal, &action, nullptr);
}

}  // namespace

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_pipe.data()) != 0) {
        logDebug(QStringLiteral("[Host] Signals end the program at once: no socket pair"));
        return;
    }
    g_writeEnd.store(m_pipe[0]);
    m_notifier = new QSocketNotifier(m_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignal::takeSignal);
    handleWith(&onSignal);
}

QuitOnSignal::~QuitOnSignal() {
    if (m_notifier == nullptr) return;
    handleWith(SIG_DFL);
    g_writeEnd.store(-1);
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void QuitOnSignal::takeSignal() {
    char byte = 0;
    if (::read(m_pipe[1], &byte, 1) != 1) return;
    // The next one is not waited for: a teardown that hangs can still be ended.
    handleWith(SIG_DFL);
    const int signal = static_cast<unsigned char>(byte);
    logDebug(QStringLiteral("[Host] Signal %1: quitting").arg(signal));
    emit received(signal);
    QCoreApplication::quit();
}

}  // namespace velmora
