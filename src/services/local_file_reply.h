#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QUrl>
#include <deque>
#include <memory>
#include <optional>

namespace velmora {

// The reply to a GET of a file:// URL, read on a worker thread in pieces, so that a local
// archive arrives like a download: the length up front, then readyRead and downloadProgress
// for every piece. Qt's own file replies open the file on the calling thread and hand it over
// in one piece, which would freeze the screen for a large archive and show no progress.
// A file that is missing ends the reply with ContentNotFoundError, one that cannot be opened
// with ContentAccessDenied, a folder with ContentOperationNotPermittedError and a failed read
// with UnknownContentError; errorString() names the path and the system's reason.
// Closing or aborting an unfinished reply stops the worker and finishes the reply at once with
// OperationCanceledError, as Qt's own replies do. UI thread (the one that creates it); the
// worker reads at most kPiecesAhead pieces ahead of the reader and touches the object only
// through events, none of which is sent once the object is being destroyed.
class LocalFileReply : public QNetworkReply {
    Q_OBJECT
  public:
    static constexpr qint64 kPieceBytes = 256 * 1024;
    static constexpr int kPiecesAhead = 8;

    // Starts reading at once; the first signal comes from the event loop.
    explicit LocalFileReply(const QUrl& url, QObject* parent = nullptr);
    ~LocalFileReply() override;

    void abort() override;
    void close() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;

  private:
    struct Channel;  // what the worker and this object share

    // Worker thread: reads `path` into the channel, waking `reply` whenever something is new.
    static void readInPieces(const std::shared_ptr<Channel>& channel, const QString& path,
                             LocalFileReply* reply);
    // Under the channel's lock: wakes `reply` on the UI thread unless a wake is pending.
    static void wake(Channel& channel, LocalFileReply* reply);
    void takeDelivery();
    void stopReading();

    std::shared_ptr<Channel> m_channel;
    std::deque<QByteArray> m_unread;  // delivered pieces; the front one read up to m_frontRead
    qsizetype m_frontRead = 0;
    qint64 m_unreadBytes = 0;
    qint64 m_received = 0;
    std::optional<qint64> m_total;
};

}  // namespace velmora
