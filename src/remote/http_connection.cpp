#include "remote/http_connection.h"

#include <sys/socket.h>

#include <QTcpSocket>
#include <algorithm>

namespace velmora {
namespace {
constexpr int kRequestTimeout = 408;
// The most of a body looked at in one go.
constexpr qint64 kBodyStep = 4096;
}  // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, const RemoteLimits& limits, Serve serve,
                               QObject* parent)
    : QObject(parent),
      m_socket(socket),
      m_limits(limits),
      m_serve(std::move(serve)),
      m_reader({limits.maxHeadBytes, limits.maxBodyBytes}) {
    // The socket's own buffer holds one head at most: past it the kernel's buffers fill and the
    // sender is held back, whatever it sends.
    socket->setReadBufferSize(limits.maxHeadBytes);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_deadline.setSingleShot(true);
    // A coarse timer may fire 5 % early: a client is given its whole time.
    m_deadline.setTimerType(Qt::PreciseTimer);
    connect(&m_deadline, &QTimer::timeout, this, &HttpConnection::onDeadline);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readMore);
    connect(socket, &QTcpSocket::bytesWritten, this, &HttpConnection::onBytesWritten);
    connect(socket, &QTcpSocket::disconnected, this, &HttpConnection::end);
    arm(limits.requestTimeout);
    // What arrived before these connections were made.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::readMore, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() {
    if (m_socket) m_socket->disconnect(this);
}

qint64 HttpConnection::heldBytes() const {
    const qint64 socket = m_socket ? m_socket->bytesAvailable() + m_socket->bytesToWrite() : 0;
    return socket + m_reader.heldBytes();
}

bool HttpConnection::paused() const {
    return m_socket && m_socket->bytesToWrite() > m_limits.maxUnsentBytes;
}

void HttpConnection::arm(std::chrono::milliseconds after) {
    m_deadline.start(after);
}

void HttpConnection::readMore() {
    while (m_socket &&
           (m_stage == Stage::fresh || m_stage == Stage::idle || m_stage == Stage::reading)) {
        if (paused()) {
            // Held until the client reads: the idle time runs from its last progress.
            arm(m_limits.idleTimeout);
            return;
        }
        if (!readOne()) return;
    }
}

// Reads on in the request at hand; false when it must wait for more bytes or the
// connection has left this object's hands.
bool HttpConnection::readOne() {
    const qint64 available = m_socket->bytesAvailable();
    if (available == 0) return false;
    if (m_stage != Stage::reading) {
        // A new connection's first request has its time from the opening, not from its
        // first byte: waiting to begin must not buy a client more.
        if (m_stage == Stage::idle) arm(m_limits.requestTimeout);
        m_stage = Stage::reading;
    }
    if (!m_reader.headRead()) {
        const QByteArray arrived =
            m_socket->peek(std::min<qint64>(available, m_limits.maxHeadBytes));
        const qsizetype head = m_reader.readHead(arrived);
        if (m_reader.failed()) {
            failRequest(m_reader.failureStatus());
            return false;
        }
        if (head == 0) return false;
        if (m_reader.complete()) {
            // Answered before the head is taken, so a WebSocket opening leaves unread.
            const Answer reply = m_serve(m_reader.request());
            if (reply.upgrade) {
                QTcpSocket* socket = m_socket;
                socket->disconnect(this);
                m_socket = nullptr;
                m_stage = Stage::gone;
                m_deadline.stop();
                emit upgraded(socket);
                emit finished();
                return false;
            }
            m_socket->skip(head);
            answer(m_reader.request(), reply);
            return true;
        }
        m_socket->skip(head);
    }
    const QByteArray part = m_socket->peek(std::min<qint64>(m_socket->bytesAvailable(), kBodyStep));
    m_socket->skip(m_reader.readBody(part));
    if (m_reader.failed()) {
        failRequest(m_reader.failureStatus());
        return false;
    }
    if (!m_reader.complete()) return m_socket->bytesAvailable() > 0;
    const HttpRequest request = m_reader.request();
    Answer reply = m_serve(request);
    // Only an opening without a body can become a WebSocket.
    if (reply.upgrade) reply = {HttpResponse::error(400, "bad request"), false, true};
    answer(request, reply);
    return true;
}

void HttpConnection::answer(const HttpRequest& request, const Answer& reply) {
    const bool close = reply.close || !request.keepsAlive();
    m_socket->write(reply.response.serialized(request.isHead(), close));
    m_reader.reset();
    if (close) {
        beginClosing();
        return;
    }
    m_stage = Stage::idle;
    arm(m_limits.idleTimeout);
}

void HttpConnection::failRequest(int status) {
    emit refused(status);
    refuse(HttpResponse::error(status, HttpResponse::reasonPhrase(status).toLower().constData()));
}

void HttpConnection::refuse(const HttpResponse& response) {
    if (!m_socket || m_stage == Stage::closing || m_stage == Stage::gone) return;
    m_socket->write(response.serialized(false, true));
    beginClosing();
}

void HttpConnection::beginClosing() {
    // Nothing more is read: the client can read the answer while the kernel's buffers hold
    // back whatever it still sends.
    m_stage = Stage::closing;
    arm(m_limits.lingerTimeout);
    onBytesWritten();
}

void HttpConnection::onBytesWritten() {
    if (!m_socket) return;
    if (m_stage == Stage::closing) {
        if (m_socket->bytesToWrite() > 0) {
            arm(m_limits.lingerTimeout);
            return;
        }
        if (!m_writeShut) {
            // The answer is out: say so, and leave the client a moment to read it before the
            // cut, which would otherwise reset the connection and could lose it.
            m_writeShut = true;
            ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
            arm(m_limits.lingerTimeout);
        }
        return;
    }
    if (m_stage == Stage::reading || m_stage == Stage::idle) {
        if (paused()) {
            arm(m_limits.idleTimeout);
        } else if (m_socket->bytesAvailable() > 0) {
            readMore();
        }
    }
}

void HttpConnection::onDeadline() {
    if (!m_socket) return;
    // A request begun and not finished in time is answered; a silent or stuck one is cut.
    if (m_stage == Stage::reading && !paused() && m_socket->bytesAvailable() > 0) {
        emit refused(kRequestTimeout);
        refuse(HttpResponse::error(kRequestTimeout, "request timeout"));
        return;
    }
    m_socket->abort();
}

void HttpConnection::end() {
    if (m_stage == Stage::gone) return;
    m_stage = Stage::gone;
    m_deadline.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->deleteLater();
    }
    emit finished();
}

}  // namespace velmora
