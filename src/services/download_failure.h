#pragma once

#include <QString>
#include <QtGlobal>

class QFileDevice;
class QNetworkReply;

namespace velmora {

// Why a sound-library download or its unpacking failed. The cause is what the musician is told
// about (and what to do); `detail` is the technical account for the debug log: the network
// stack's or file system's own error text, the HTTP status, the path or address involved.
// A value; any thread.
struct DownloadFailure {
    enum class Cause {
        noNetwork,            // no route to the internet, or the host name does not resolve
        serverUnreachable,    // connection refused, timed out or dropped before an answer
        certificateRefused,   // the TLS handshake failed or the certificate was not trusted
        addressRejected,      // an answer of 400 to 499: the library is not at that address
        serverFault,          // an answer of 500 to 599, or any other answer outside 2xx
        interrupted,          // the body stopped arriving or ended short of its length
        diskFull,             // no space left to write the archive or the unpacked sounds
        diskUnwritable,       // the archive or the sounds could not be written otherwise
        damagedArchive,       // not a zip, truncated, an escaping entry, no usable catalogue
        localArchiveMissing,  // a file:// address whose archive is absent or unreadable
        cancelled,            // the run was stopped by its owner; never shown
    };

    Cause cause = Cause::serverFault;
    QString detail;

    // "<cause>: <detail>", one line for the debug log.
    QString logText() const;
    static QString causeName(Cause cause);

    // The failure of a finished reply that did not deliver the library (an error or a status
    // outside 2xx). `bodyStarted`: part of the body had already arrived.
    static DownloadFailure fromReply(const QNetworkReply& reply, bool bodyStarted);
    // The failure of writing `bytes` more to `file`, or of creating it: a full disk when the
    // file system says so or has less room left than was asked for.
    static DownloadFailure fromWrite(const QFileDevice& file, qint64 bytes);
    // Likewise for a folder or file that could not be made at `path`, with the system's reason.
    static DownloadFailure fromPath(const QString& path, const QString& reason, qint64 bytes = 0);

    friend bool operator==(const DownloadFailure&, const DownloadFailure&) = default;
};

}  // namespace velmora
