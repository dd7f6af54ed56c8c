#include "services/download_service.h"

#include <QDir>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QtConcurrent>

#include "build_settings.h"
#include "services/library_unpacker.h"
#include "services/library_url.h"
#include "services/local_file_reply.h"
#include "services/notes_path_service.h"

namespace velmora {
namespace {

constexpr int kFirstSuccessStatus = 200;
constexpr int kLastSuccessStatus = 299;

// The announced size of the zip file; an encoded body's length is not the file's.
qint64 announcedTotal(const QNetworkReply& reply) {
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    // "identity" means the body is sent as it is, so its announced length still counts.
    if (!encoding.isEmpty() && encoding != "identity") return -1;
    bool known = false;
    const qint64 length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    return known && length >= 0 ? length : -1;
}

// Also nullopt when the reply has no HTTP status, as when the connection failed, so callers must
// check the reply's error as well before they take it for a success.
std::optional<int> failedStatus(const QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return std::nullopt;
    const int code = status.toInt();
    if (code >= kFirstSuccessStatus && code <= kLastSuccessStatus) return std::nullopt;
    return code;
}

QSslConfiguration verifyingTlsConfiguration(const QByteArray& extraCaPem) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // An empty PEM text yields no certificates, and the default configuration then keeps its own
    // roots.
    const QList<QSslCertificate> extra = QSslCertificate::fromData(extraCaPem, QSsl::Pem);
    if (!extra.isEmpty()) {
        // Adding certificates turns off the on-demand loading of the system's roots, so they
        // are added explicitly to keep public servers trusted.
        tls.addCaCertificates(QSslConfiguration::systemCaCertificates());
        tls.addCaCertificates(extra);
    }
    return tls;
}

// Runs on a worker thread: everything after the download, up to deleting the zip file.
std::optional<DownloadFailure> unpackDownloadedLibrary(
    const QString& zipPath, const std::shared_ptr<std::atomic<bool>>& cancelled) {
    using Cause = DownloadFailure::Cause;
    QString notesFolder;
    try {
        notesFolder = getNotesDirectory();
    } catch (const std::exception& error) {
        return DownloadFailure{Cause::diskUnwritable,
                               QStringLiteral("notes folder: ") + QString::fromUtf8(error.what())};
    }
    QFile zipFile(zipPath);
    const auto unreadable = [&zipFile] {
        return DownloadFailure{
            Cause::diskUnwritable,
            QStringLiteral("reading %1: %2").arg(zipFile.fileName(), zipFile.errorString())};
    };
    if (!zipFile.open(QIODevice::ReadOnly)) return unreadable();
    const QByteArray zip = zipFile.readAll();
    if (zipFile.error() != QFileDevice::NoError) return unreadable();
    zipFile.close();
    try {
        if (std::optional<DownloadFailure> failure =
                LibraryUnpacker(notesFolder).unpack(zip, *cancelled)) {
            return failure;
        }
    } catch (const std::exception& error) {
        // Out of memory, most likely: an exception must not cross into the UI thread. The
        // unpacker has put nothing in place by then.
        return DownloadFailure{
            Cause::damagedArchive,
            QStringLiteral("unpacking %1: %2").arg(zipPath, QString::fromUtf8(error.what()))};
    }
    if (!zipFile.remove()) {
        return DownloadFailure{
            Cause::diskUnwritable,
            QStringLiteral("deleting %1: %2").arg(zipPath, zipFile.errorString())};
    }
    return std::nullopt;
}

}  // namespace

DownloadService::Settings DownloadService::defaultSettings() {
    Settings settings;
    settings.url = QUrl(QString::fromUtf8(build::kSoundLibraryUrl));
    settings.extraCaPem = QByteArray(build::kExtraCaCertPem);
    settings.tempFolder = QDir::tempPath();
    return settings;
}

DownloadService::DownloadService(QNetworkAccessManager& client, Settings settings, QObject* parent)
    : QObject(parent), m_client(client), m_settings(std::move(settings)) {
    m_stallTimer.setSingleShot(true);
    m_stallTimer.setInterval(m_settings.stallTimeoutMs);
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        abortDownload({DownloadFailure::Cause::interrupted,
                       QStringLiteral("nothing received for %1 s from %2")
                           .arg(m_settings.stallTimeoutMs / 1000.0)
                           .arg(m_settings.url.toDisplayString())});
    });
}

DownloadService::~DownloadService() {
    // The worker looks at this flag before each zip entry. It holds its own reference to the flag
    // and a copy of the path, so it may go on briefly after this object is gone.
    m_cancelled->store(true);
    m_onProgress = nullptr;
    m_onComplete = nullptr;
    if (m_reply) {
        // Disconnected first because abort emits `finished` before it returns, which would run
        // finishDownload in the middle of the destructor.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    // The file is open only while the body is being received, so what is deleted here is a partial
    // download. Once unpacking has begun the file is closed and left to the worker.
    if (m_zipFile.isOpen()) {
        m_zipFile.close();
        m_zipFile.remove();
    }
}

void DownloadService::downloadAndExtract(ProgressHandler onProgress, CompletionHandler onComplete) {
    Q_ASSERT_X(!m_started, "DownloadService", "one run per object");
    // In a release build, where the assertion is compiled out, a second call does nothing and its
    // handlers are never called.
    if (m_started) return;
    m_started = true;
    m_onProgress = std::move(onProgress);
    m_onComplete = std::move(onComplete);
    report({0, 0, false, std::nullopt});
    // Queued so that even an immediate failure, such as a file that cannot be created, reaches the
    // handlers only after this call has returned.
    QMetaObject::invokeMethod(this, &DownloadService::startDownload, Qt::QueuedConnection);
}

void DownloadService::startDownload() {
    m_zipPath = QDir(m_settings.tempFolder).filePath(QString::fromLatin1(kZipName));
    if (const std::optional<QString> refusal = libraryUrlRefusal(m_settings.url)) {
        failDownload({DownloadFailure::Cause::addressRejected, *refusal});
        return;
    }
    // Removed and created anew rather than truncated: in a shared temporary folder a link
    // planted under this name must not redirect the write.
    QFile::remove(m_zipPath);
    m_zipFile.setFileName(m_zipPath);
    if (!m_zipFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        failDownload(DownloadFailure::fromPath(m_zipPath, m_zipFile.errorString()));
        return;
    }

    if (m_settings.url.isLocalFile()) {
        // The packaged archive: read in pieces on a worker, then handled as a downloaded body.
        m_reply = new LocalFileReply(m_settings.url, this);
    } else {
        QNetworkRequest request(m_settings.url);
        request.setSslConfiguration(verifyingTlsConfiguration(m_settings.extraCaPem));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        m_reply = m_client.get(request);
    }
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadService::readBody);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadService::finishDownload);
    m_stallTimer.start();
}

void DownloadService::readBody() {
    if (!m_reply) return;
    m_stallTimer.start();
    const QByteArray piece = m_reply->readAll();
    // An error page is not the library: it is neither stored nor counted.
    if (piece.isEmpty() || failedStatus(*m_reply)) return;
    if (!m_total) m_total = announcedTotal(*m_reply);
    // A full disk takes what fits and says nothing; the next write fails with the reason.
    for (qsizetype written = 0; written < piece.size();) {
        const qint64 count = m_zipFile.write(piece.constData() + written, piece.size() - written);
        if (count <= 0) {
            abortDownload(DownloadFailure::fromWrite(m_zipFile, piece.size() - written));
            return;
        }
        written += static_cast<qsizetype>(count);
    }
    m_received += piece.size();
    report({m_received, *m_total, false, std::nullopt});
}

void DownloadService::abortDownload(const DownloadFailure& failure) {
    if (!m_reply || m_abortReason) return;
    m_abortReason = failure;
    // Aborting finishes the reply, and finishing reports the reason.
    if (!m_reply->isFinished()) m_reply->abort();
}

void DownloadService::finishDownload() {
    QNetworkReply* reply = m_reply.data();
    if (!reply) return;
    const bool answered =
        !m_abortReason && reply->error() == QNetworkReply::NoError && !failedStatus(*reply);
    if (answered) readBody();  // whatever arrived together with the end of the body
    m_stallTimer.stop();
    m_reply = nullptr;
    reply->deleteLater();

    if (m_abortReason) {
        failDownload(*m_abortReason);
        return;
    }
    if (!answered) {
        failDownload(DownloadFailure::fromReply(*reply, m_received > 0));
        return;
    }
    const qint64 total = m_total.value_or(announcedTotal(*reply));
    if (total >= 0 && m_received != total) {
        failDownload({DownloadFailure::Cause::interrupted,
                      QStringLiteral("the body ended after %1 of %2 bytes from %3")
                          .arg(m_received)
                          .arg(total)
                          .arg(m_settings.url.toDisplayString())});
        return;
    }
    if (!m_zipFile.flush()) {
        failDownload(DownloadFailure::fromWrite(m_zipFile, 0));
        return;
    }
    m_zipFile.close();
    startUnpacking();
}

void DownloadService::failDownload(const DownloadFailure& failure) {
    // A partial or error body is of no use to a later run, which replaces the file anyway.
    if (m_zipFile.isOpen()) m_zipFile.close();
    QFile::remove(m_zipPath);
    report({0, 0, true, failure});
    complete(failure);
}

void DownloadService::startUnpacking() {
    using Result = std::optional<DownloadFailure>;
    auto* watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcher<Result>::finished, this, [this, watcher] {
        const Result failure = watcher->result();
        watcher->deleteLater();
        if (failure) {
            complete(failure);
            return;
        }
        report({1, 1, true, std::nullopt});
        complete(std::nullopt);
    });
    watcher->setFuture(QtConcurrent::run(unpackDownloadedLibrary, m_zipPath, m_cancelled));
}

void DownloadService::report(const DownloadProgress& progress) {
    if (m_onProgress) m_onProgress(progress);
}

void DownloadService::complete(const std::optional<DownloadFailure>& failure) {
    // The handler may delete this object: nothing of it is touched afterwards.
    CompletionHandler onComplete = std::exchange(m_onComplete, nullptr);
    m_onProgress = nullptr;
    if (onComplete) onComplete(failure);
}

}  // namespace velmora
