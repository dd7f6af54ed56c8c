#include "jack_test_server.h"

#include <jack/jack.h>

#include <QCoreApplication>
#include <QStandardPaths>
#include <QThread>

namespace velmora::test {
namespace {
constexpr int kStartTries = 100;
constexpr int kTryMs = 50;
}  // namespace

JackTestServer::JackTestServer() {
    const QString name = QStringLiteral("velmora-test-%1").arg(QCoreApplication::applicationPid());
    qputenv("JACK_DEFAULT_SERVER", name.toUtf8());
    qputenv("JACK_NO_AUDIO_RESERVATION", "1");
    const QString jackd = QStandardPaths::findExecutable(QStringLiteral("jackd"));
    if (jackd.isEmpty()) {
        m_problem = QStringLiteral("jackd is not installed");
        return;
    }
    // Real-time, as a stage machine runs it: an ordinary JACK misses cycles whenever the machine
    // is busy, and the MIDI of a missed cycle is lost for the client that missed it.
    m_jackd = std::make_unique<SpawnedProcess>(
        jackd.toStdString(),
        std::vector<std::string>{"--realtime", "-n", name.toStdString(), "-d", "dummy", "-r",
                                 "44100", "-p", "128"},
        false);
    for (int attempt = 0; attempt < kStartTries; ++attempt) {
        jack_status_t status{};
        jack_client_t* probe = jack_client_open("velmora-probe", JackNoStartServer, &status);
        if (probe != nullptr) {
            jack_client_close(probe);
            return;
        }
        if (!m_jackd->running()) break;
        QThread::msleep(kTryMs);
    }
    m_problem = QStringLiteral("the JACK server did not start");
}

JackTestServer::~JackTestServer() {
    if (m_jackd) m_jackd->stop(5000);
}

bool JackTestServer::running(QString* why) const {
    if (why) *why = m_problem;
    return m_problem.isEmpty();
}

}  // namespace velmora::test
