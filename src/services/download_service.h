#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "services/download_progress.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace velmora {

// Fetches the sound library (notes-data.zip) over HTTPS, or from a file:// address (the
// archive the sounds package installs, read like a download), into the temporary folder,
// unpacks it into the notes folder and deletes the zip file. Any other address is refused
// when the run starts, as a failed download. Certificates are always verified; a development
// server's certificate can only be trusted by adding it, never by ignoring errors.
// One run per object. UI thread only: handlers are called on it, in order; unpacking runs on a
// worker thread. Destroying the object drops the run silently: no handler is called after that.
class DownloadService : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kZipName = "notes-data.zip";
    // A body that stops arriving for this long fails the download instead of hanging forever.
    static constexpr int kDefaultStallTimeoutMs = 30'000;

    struct Settings {
        QUrl url;               // the library's address
        QByteArray extraCaPem;  // PEM certificates trusted besides the system's; may be empty
        QString tempFolder;     // where notes-data.zip is kept until unpacked
        int stallTimeoutMs = kDefaultStallTimeoutMs;
    };
    // The build's library URL and extra certificate, QDir::tempPath().
    static Settings defaultSettings();

    using ProgressHandler = std::function<void(const DownloadProgress&)>;
    // Called once: nullopt when the library is in place, else why it is not.
    using CompletionHandler = std::function<void(const std::optional<DownloadFailure>& failure)>;

    explicit DownloadService(QNetworkAccessManager& client, Settings settings = defaultSettings(),
                             QObject* parent = nullptr);
    ~DownloadService() override;

    // Reports 0/0 at once; everything else, the completion included, comes later from the
    // event loop. Download failures are also reported as 0/0 done with the error; failures
    // while unpacking reach only `onComplete`.
    void downloadAndExtract(ProgressHandler onProgress, CompletionHandler onComplete);

  private:
    void startDownload();
    void readBody();
    void finishDownload();
    void startUnpacking();
    void abortDownload(const DownloadFailure& failure);
    void failDownload(const DownloadFailure& failure);
    void report(const DownloadProgress& progress);
    void complete(const std::optional<DownloadFailure>& failure);

    QNetworkAccessManager& m_client;
    Settings m_settings;
    QString m_zipPath;
    QFile m_zipFile;
    QPointer<QNetworkReply> m_reply;
    QTimer m_stallTimer;
    std::optional<DownloadFailure> m_abortReason;
    std::optional<qint64> m_total;
    qint64 m_received = 0;
    bool m_started = false;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
    ProgressHandler m_onProgress;
    CompletionHandler m_onComplete;
};

}  // namespace velmora
