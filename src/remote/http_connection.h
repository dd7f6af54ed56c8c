#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "remote/http_request_reader.h"
#include "remote/http_response.h"
#include "remote/remote_limits.h"

class QTcpSocket;

namespace velmora {

// One client connection of the remote, read and answered within fixed bounds: the socket
// never buffers more than a request's head, a body is taken only up to its limit, a client
// that does not read its answers is not read either, and each stage has its time (to send a
// request, to idle between requests, to read a refusal before the cut). Requests are answered
// in order, kept alive as HTTP/1.1 keeps them; one the reader refuses is answered with its
// status and the connection closed at that byte. A WebSocket opening the server accepts leaves
// with its socket, its bytes unread. UI thread.
class HttpConnection : public QObject {
    Q_OBJECT
  public:
    struct Answer {
        HttpResponse response;
        // The socket is to become a WebSocket: `response` is not sent.
        bool upgrade = false;
        bool close = false;
    };
    using Serve = std::function<Answer(const HttpRequest&)>;

    // Takes `socket` (connected, nothing read yet) and starts reading it.
    HttpConnection(QTcpSocket* socket, const RemoteLimits& limits, Serve serve,
                   QObject* parent = nullptr);
    ~HttpConnection() override;

    // Answers `response` at once, reads nothing more and closes.
    void refuse(const HttpResponse& response);
    // Bytes held for this client: what its socket has read and not yet sent, and the reader's.
    qint64 heldBytes() const;

  signals:
    // The socket, its WebSocket opening unread, now belongs to the receiver.
    void upgraded(QTcpSocket* socket);
    // A request was refused here (malformed, too large, too slow), with the status answered.
    void refused(int status);
    // The connection is over: nothing more comes from this object.
    void finished();

  private:
    enum class Stage { fresh, idle, reading, closing, gone };

    void readMore();
    bool readOne();
    void answer(const HttpRequest& request, const Answer& answer);
    void failRequest(int status);
    void beginClosing();
    void onBytesWritten();
    void onDeadline();
    void arm(std::chrono::milliseconds after);
    void end();
    bool paused() const;

    QPointer<QTcpSocket> m_socket;
    RemoteLimits m_limits;
    Serve m_serve;
    HttpRequestReader m_reader;
    Stage m_stage = Stage::fresh;
    bool m_writeShut = false;
    QTimer m_deadline;
};

}  // namespace velmora
