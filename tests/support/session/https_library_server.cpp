/*
 * Runs the Python library server as a child process for a test and tells the test how to reach it.
 * The constructor starts the script and reads its standard output until the port shows up; on
 * failure it leaves a reason in m_startError and m_port at 0. Parent and child meet in m_folder:
 * setLibrary writes there, and the child is told to serve from it. The two certificates are made
 * on first use and kept for the rest of the program.
 */
#include "support/session/https_library_server.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>

namespace velmora::test {
namespace {

constexpr int kStartTimeoutMs = 15'000;
constexpr int kStopTimeoutMs = 3'000;

QString scriptPath(const char* name) {
    return QStringLiteral(VELMORA_SOURCE_DIR "/scripts/") + QString::fromLatin1(name);
}

struct CertificatePair {
    QString certificate;
    QString key;
};

CertificatePair makeCertificate(const QString& folder) {
    QProcess process;
    process.start(QStringLiteral("sh"), {scriptPath("make_dev_certificate.sh"), folder});
    process.waitForFinished(kStartTimeoutMs);
    return {folder + "/cert.pem", folder + "/key.pem"};
}

const QTemporaryDir& certificateFolder() {
    static const QTemporaryDir folder;
    return folder;
}

// The static runs the script on the first call alone, so every server is given the same pair and
// certificatePem matches them all.
const CertificatePair& serverCertificate() {
    static const CertificatePair pair = makeCertificate(certificateFolder().path() + "/server");
    return pair;
}

const CertificatePair& otherCertificate() {
    static const CertificatePair pair = makeCertificate(certificateFolder().path() + "/other");
    return pair;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

HttpsLibraryServer::HttpsLibraryServer(const QStringList& options) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        m_startError = QStringLiteral("python3 not found");
        return;
    }
    const CertificatePair& pair = serverCertificate();
    QStringList arguments{scriptPath("serve_library.py"),
                          "--dir",
                          m_folder.path(),
                          "--cert",
                          pair.certificate,
                          "--key",
                          pair.key,
                          "--port",
                          "0"};
    arguments += options;
    // Standard error is kept apart so that it cannot land in the middle of the line searched for
    // the port; it is read only for the failure message.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(python, arguments);

    // The closing slash keeps a port cut off between two reads from matching: ":43" waits until
    // "817/" has arrived, then 43817 is captured.
    const QRegularExpression ready(QStringLiteral("on https://[^:]+:(\\d+)/"));
    QByteArray output;
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        output += m_process.readAllStandardOutput();
        const QRegularExpressionMatch match = ready.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_port = static_cast<quint16>(match.captured(1).toUInt());
            return;
        }
    }
    // Reached when the child has exited or the time has run out; in the second case it may still
    // be running, and the destructor ends it.
    m_startError = QStringLiteral("server did not start: ") +
                   QString::fromUtf8(output + m_process.readAllStandardError());
}

HttpsLibraryServer::~HttpsLibraryServer() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(kStopTimeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(kStopTimeoutMs);
    }
}

QUrl HttpsLibraryServer::libraryUrl() const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1/notes-data.zip").arg(m_port));
}

void HttpsLibraryServer::setLibrary(const QByteArray& zip) {
    QFile file(m_folder.path() + "/notes-data.zip");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(zip) != zip.size()) {
        qFatal("could not place the test library");
    }
}

QByteArray HttpsLibraryServer::certificatePem() {
    return readAll(serverCertificate().certificate);
}

QByteArray HttpsLibraryServer::otherCertificatePem() {
    return readAll(otherCertificate().certificate);
}

// Listening without naming a port makes the system pick a free one, which must be read before
// close gives it up.
quint16 HttpsLibraryServer::closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace velmora::test
