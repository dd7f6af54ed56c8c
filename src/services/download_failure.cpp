#include "services/download_failure.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStorageInfo>
#include <algorithm>

namespace velmora {
namespace {

using Cause = DownloadFailure::Cause;

constexpr int kFirstClientErrorStatus = 400;
constexpr int kLastClientErrorStatus = 499;
constexpr int kFirstSuccessStatus = 200;
constexpr int kLastSuccessStatus = 299;

// The nearest existing folder at or above `path`: where the file system's free space is asked.
QString existingFolderOf(const QString& path) {
    QFileInfo probe(path);
    while (!probe.exists()) {
        const QString up = probe.path();
        if (up == probe.filePath()) return {};
        probe = QFileInfo(up);
    }
    return probe.isDir() ? probe.filePath() : probe.path();
}

// Whether the file system holding `path` has less room than `bytes` more (at least one block's
// worth, so that a disk with nothing left counts even when the write asked for little).
bool outOfSpace(const QString& path, qint64 bytes) {
    const QString folder = existingFolderOf(path);
    if (folder.isEmpty()) return false;
    const QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady()) return false;
    const qint64 wanted = std::max<qint64>(bytes, storage.blockSize());
    return storage.bytesAvailable() < wanted;
}

Cause causeOfNetworkError(QNetworkReply::NetworkError error, bool bodyStarted) {
    switch (error) {
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
            // Without a network a name cannot be resolved and no route leads anywhere.
            return bodyStarted ? Cause::interrupted : Cause::noNetwork;
        case QNetworkReply::SslHandshakeFailedError:
            return Cause::certificateRefused;
        case QNetworkReply::ContentNotFoundError:
        case QNetworkReply::ContentGoneError:
        case QNetworkReply::ContentAccessDenied:
        case QNetworkReply::ContentOperationNotPermittedError:
        case QNetworkReply::AuthenticationRequiredError:
        case QNetworkReply::ProtocolUnknownError:
            return Cause::addressRejected;
        default:
            // Refused, timed out, closed by the far side, redirected in circles: the server did
            // not hand the library over, or stopped half way.
            return bodyStarted ? Cause::interrupted : Cause::serverUnreachable;
    }
}

}  // namespace

QString DownloadFailure::causeName(Cause cause) {
    switch (cause) {
        case Cause::noNetwork:
            return QStringLiteral("no network");
        case Cause::serverUnreachable:
            return QStringLiteral("server unreachable");
        case Cause::certificateRefused:
            return QStringLiteral("certificate refused");
        case Cause::addressRejected:
            return QStringLiteral("address rejected");
        case Cause::serverFault:
            return QStringLiteral("server fault");
        case Cause::interrupted:
            return QStringLiteral("interrupted");
        case Cause::diskFull:
            return QStringLiteral("disk full");
        case Cause::diskUnwritable:
            return QStringLiteral("disk not writable");
        case Cause::damagedArchive:
            return QStringLiteral("damaged archive");
        case Cause::localArchiveMissing:
            return QStringLiteral("local archive missing");
        case Cause::cancelled:
            return QStringLiteral("cancelled");
    }
    return QStringLiteral("unknown");
}

QString DownloadFailure::logText() const {
    return causeName(cause) + QStringLiteral(": ") + detail;
}

DownloadFailure DownloadFailure::fromReply(const QNetworkReply& reply, bool bodyStarted) {
    const QString address = reply.url().toDisplayString();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        if (code < kFirstSuccessStatus || code > kLastSuccessStatus) {
            const QString reason =
                reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
            const QString detail = QStringLiteral("HTTP %1%2 from %3")
                                       .arg(code)
                                       .arg(reason.isEmpty() ? QString() : ' ' + reason, address);
            const bool client = code >= kFirstClientErrorStatus && code <= kLastClientErrorStatus;
            return {client ? Cause::addressRejected : Cause::serverFault, detail};
        }
    }
    const QString detail = QStringLiteral("%1 (QNetworkReply error %2, %3)")
                               .arg(reply.errorString())
                               .arg(static_cast<int>(reply.error()))
                               .arg(address);
    // The packaged archive is a file of the sounds package: whatever keeps it from being read,
    // installing the package again is the remedy.
    if (reply.url().isLocalFile()) return {Cause::localArchiveMissing, detail};
    return {causeOfNetworkError(reply.error(), bodyStarted), detail};
}

DownloadFailure DownloadFailure::fromWrite(const QFileDevice& file, qint64 bytes) {
    const QString path = file.fileName();
    const QString detail = QStringLiteral("writing %1: %2").arg(path, file.errorString());
    // A full disk reports ENOSPC as a resource error; a quota or a short write may not, but then
    // the file system's free space tells.
    const bool full = file.error() == QFileDevice::ResourceError || outOfSpace(path, bytes);
    return {full ? Cause::diskFull : Cause::diskUnwritable, detail};
}

DownloadFailure DownloadFailure::fromPath(const QString& path, const QString& reason,
                                          qint64 bytes) {
    const QString detail = QStringLiteral("creating %1: %2").arg(path, reason);
    return {outOfSpace(path, bytes) ? Cause::diskFull : Cause::diskUnwritable, detail};
}

}  // namespace velmora
