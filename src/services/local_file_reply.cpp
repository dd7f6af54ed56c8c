#include "services/local_file_reply.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace velmora {

// Held by shared pointer from both the reply and the worker's task, so it outlives whichever ends
// first. The mutex guards every other field.
struct LocalFileReply::Channel {
    std::mutex mutex;
    std::condition_variable room;  // signalled when the reader may go on: bytes read, or stop
    bool stopped = false;          // the reply is done with the worker
    // True from the posting of a wake until takeDelivery begins, so several pieces can share one
    // event.
    bool wakePending = false;
    std::optional<qint64> size;
    std::vector<QByteArray> pieces;  // read by the worker, not yet taken by the reply
    qint64 bytesAhead = 0;           // read by the worker, not yet read from the reply
    // Set under the lock after the last piece was queued, so a delivery that sees it has all the
    // data.
    bool ended = false;
    std::optional<std::pair<NetworkError, QString>> error;
};

namespace {

// 256 * 1024 * 8 = 2,097,152 bytes. The worker compares before it reads, so room for a single byte
// is enough to let in another whole piece.
constexpr qint64 kMostBytesAhead = LocalFileReply::kPieceBytes * LocalFileReply::kPiecesAhead;

}  // namespace

LocalFileReply::LocalFileReply(const QUrl& url, QObject* parent)
    : QNetworkReply(parent), m_channel(std::make_shared<Channel>()) {
    setUrl(url);
    setRequest(QNetworkRequest(url));
    setOperation(QNetworkAccessManager::GetOperation);
    // Unbuffered, so that reads go to readData, where the byte counts that pace the worker are
    // kept.
    QNetworkReply::open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    QUrl local = url;
    if (local.host() == QLatin1String("localhost")) local.setHost(QString());
    // The task owns its copies of the channel and the path. The bare reply pointer is used only by
    // wake, under the lock and with `stopped` still false.
    QThreadPool::globalInstance()->start([channel = m_channel, path = local.toLocalFile(),
                                          reply = this] { readInPieces(channel, path, reply); });
}

LocalFileReply::~LocalFileReply() {
    // From here on the worker wakes nothing: the destroyed object's pending wakes are dropped
    // with it, and no new one can be posted.
    stopReading();
}

// Does not wait for the worker: one asleep on `room` wakes and returns, one inside a read finishes
// it and drops the piece. Calling it again does no harm.
void LocalFileReply::stopReading() {
    {
        const std::lock_guard lock(m_channel->mutex);
        m_channel->stopped = true;
    }
    m_channel->room.notify_all();
}

// The caller has checked `stopped` under the lock it still holds. The destructor needs that same
// lock, so `reply` is alive while the event is posted.
void LocalFileReply::wake(Channel& channel, LocalFileReply* reply) {
    if (channel.wakePending) return;
    channel.wakePending = true;
    QMetaObject::invokeMethod(
        reply, [reply] { reply->takeDelivery(); }, Qt::QueuedConnection);
}

void LocalFileReply::readInPieces(const std::shared_ptr<Channel>& channel, const QString& path,
                                  LocalFileReply* reply) {
    const auto fail = [&](NetworkError code, const QString& text) {
        const std::lock_guard lock(channel->mutex);
        if (channel->stopped) return;
        channel->error = {code, text};
        wake(*channel, reply);
    };
    const QFileInfo info(path);
    if (info.isDir()) {
        fail(ContentOperationNotPermittedError,
             QStringLiteral("%1: é uma pasta, não um arquivo").arg(path));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(info.exists() ? ContentAccessDenied : ContentNotFoundError,
             QStringLiteral("%1: %2").arg(path, file.errorString()));
        return;
    }
    {
        const std::lock_guard lock(channel->mutex);
        if (channel->stopped) return;
        // Published before the first piece, so the length is announced ahead of the data.
        channel->size = file.size();
        wake(*channel, reply);
    }
    for (;;) {
        {
            // The lock ends with this block: the UI thread can take pieces while the disk is being
            // read.
            std::unique_lock lock(channel->mutex);
            channel->room.wait(
                lock, [&] { return channel->stopped || channel->bytesAhead < kMostBytesAhead; });
            if (channel->stopped) return;
        }
        QByteArray piece = file.read(kPieceBytes);
        // An empty read means either the end or a failure; only the file's error state tells them
        // apart.
        if (piece.isEmpty() && file.error() != QFileDevice::NoError) {
            fail(UnknownContentError, QStringLiteral("%1: %2").arg(path, file.errorString()));
            return;
        }
        const std::lock_guard lock(channel->mutex);
        // The reply may have been closed during the read, which ran without the lock.
        if (channel->stopped) return;
        if (piece.isEmpty()) {
            channel->ended = true;
            wake(*channel, reply);
            return;
        }
        channel->bytesAhead += piece.size();
        channel->pieces.push_back(std::move(piece));
        wake(*channel, reply);
    }
}

// Takes everything under the lock but emits after releasing it: a readyRead handler normally
// reads, and readData locks the same non-recursive mutex.
void LocalFileReply::takeDelivery() {
    std::optional<qint64> size;
    std::vector<QByteArray> pieces;
    bool ended = false;
    std::optional<std::pair<NetworkError, QString>> error;
    {
        const std::lock_guard lock(m_channel->mutex);
        // Cleared in the same locked step that takes the pieces, so whatever the worker adds later
        // posts a new wake and is not left behind.
        m_channel->wakePending = false;
        if (!m_total) size = m_channel->size;
        pieces.swap(m_channel->pieces);
        ended = m_channel->ended;
        error = m_channel->error;
    }
    // A wake posted before close() can still arrive afterwards; its pieces are dropped.
    if (isFinished()) return;

    if (size) {
        m_total = size;
        setHeader(QNetworkRequest::ContentLengthHeader, *size);
        emit metaDataChanged();
    }
    // One arrival per piece, however many the worker got ahead by: the progress a reader
    // shows moves in even steps.
    for (QByteArray& piece : pieces) {
        // A file of 614,400 bytes read in full pieces reports 262,144, then 524,288, then 614,400.
        m_received += piece.size();
        m_unreadBytes += piece.size();
        m_unread.push_back(std::move(piece));
        emit downloadProgress(m_received, m_total.value_or(-1));
        emit readyRead();
        // A reader may have aborted the reply from its handler.
        if (isFinished()) return;
    }
    // Comes after the loop, so the pieces read before a failure still reach the reader.
    if (error) {
        setError(error->first, error->second);
        emit errorOccurred(error->first);
        setFinished(true);
        emit finished();
    } else if (ended) {
        setFinished(true);
        emit finished();
    }
}

qint64 LocalFileReply::readData(char* data, qint64 maxSize) {
    // 0 means nothing yet, -1 the end: a reader may ask again until the reply has finished.
    if (m_unread.empty()) return isFinished() ? -1 : 0;
    qint64 copied = 0;
    while (copied < maxSize && !m_unread.empty()) {
        const QByteArray& front = m_unread.front();
        // With two full pieces waiting and maxSize 300,000, the first gives 262,144 bytes and the
        // second 37,856, which m_frontRead remembers for the next call.
        const qint64 count = std::min<qint64>(maxSize - copied, front.size() - m_frontRead);
        std::memcpy(data + copied, front.constData() + m_frontRead, static_cast<size_t>(count));
        copied += count;
        m_frontRead += count;
        if (m_frontRead == front.size()) {
            m_unread.pop_front();
            m_frontRead = 0;
        }
    }
    m_unreadBytes -= copied;
    {
        const std::lock_guard lock(m_channel->mutex);
        // bytesAhead also counts pieces still in the channel, so it falls only here, when the
        // reader really takes bytes.
        m_channel->bytesAhead -= copied;
    }
    m_channel->room.notify_all();
    return copied;
}

qint64 LocalFileReply::bytesAvailable() const {
    return QNetworkReply::bytesAvailable() + m_unreadBytes;
}

void LocalFileReply::abort() {
    close();
}

void LocalFileReply::close() {
    stopReading();
    m_unread.clear();
    m_frontRead = 0;
    m_unreadBytes = 0;
    QNetworkReply::close();
    // After a normal finish, closing only drops the unread data and reports no error.
    if (isFinished()) return;
    // As Qt's own replies do: closing an unfinished reply cancels it, and says so at once.
    setError(OperationCanceledError, QStringLiteral("Operation canceled"));
    emit errorOccurred(OperationCanceledError);
    setFinished(true);
    emit finished();
}

}  // namespace velmora
