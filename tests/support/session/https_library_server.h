#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace velmora::test {

// The project's development HTTPS server (scripts/serve_library.py) on a free loopback port,
// serving a private folder, for as long as the object lives. Its certificate is made once per
// test program by scripts/make_dev_certificate.sh.
class HttpsLibraryServer {
  public:
    // `options` are the script's misbehaviour switches, e.g. {"--no-length"} or {"--status",
    // "404"}. Serves nothing until `setLibrary` puts a file in place.
    explicit HttpsLibraryServer(const QStringList& options = {});
    ~HttpsLibraryServer();
    HttpsLibraryServer(const HttpsLibraryServer&) = delete;
    HttpsLibraryServer& operator=(const HttpsLibraryServer&) = delete;

    // Empty when the server is up; otherwise why it is not.
    QString startError() const { return m_startError; }
    // https://127.0.0.1:<port>/notes-data.zip
    QUrl libraryUrl() const;
    // Puts `zip` in the served folder as notes-data.zip.
    void setLibrary(const QByteArray& zip);

    // The certificate the server presents, and one it does not (both self-signed).
    static QByteArray certificatePem();
    static QByteArray otherCertificatePem();
    // A loopback port nothing listens on at the moment of the call.
    static quint16 closedPort();

  private:
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_startError;
};

}  // namespace velmora::test
