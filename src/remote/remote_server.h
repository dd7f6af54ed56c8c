#pragma once

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWebSocketServer>
#include <functional>
#include <optional>

#include "remote/client_rate_limit.h"
#include "remote/connection_slots.h"
#include "remote/http_connection.h"
#include "remote/refusal_log.h"
#include "remote/remote_event_hub.h"
#include "remote/remote_limits.h"
#include "remote/remote_token.h"
#include "session/stage_command.h"

class QTcpServer;
class QTcpSocket;

namespace velmora {

// The remote's server on sockets of its own: the page at "/" (the token in the link's query),
// the state at GET /api/state and the commands at POST /api/command (the token in an
// "Authorization: Bearer" header), and the live events through the hub at /api/events, whose
// openings are checked here and handed to Qt's WebSocket side unread. Any request without the
// token where it belongs gets 403 and nothing else: no song name, not even whether a path
// exists. Every client is held to the limits (RemoteLimits) from its first byte: what each
// connection may buffer, the connections in all and per address (ConnectionSlots), the time
// to ask and to idle, and a rate per address before anything else is looked at. Refusals are
// logged at most once a minute per address. UI thread.
class RemoteServer : public QObject {
    Q_OBJECT
  public:
    struct Stage {
        std::function<QJsonObject()> state;
        // Does `command`; or, when it cannot be done (a song that is not there), says why.
        std::function<std::optional<QString>(const StageCommand&)> perform;
    };

    explicit RemoteServer(Stage stage, const RemoteLimits& limits = {}, QObject* parent = nullptr);
    ~RemoteServer() override;

    // Listens on `port` of each address; false, with nothing left listening, when any is
    // refused (the port in use, an address gone).
    bool start(const QList<QHostAddress>& addresses, quint16 port);
    // A new token: sockets cut, nobody trusted until they show it.
    void setToken(const RemoteToken& token);
    RemoteEventHub& events() { return m_events; }

    // What the server holds for its clients now, in bytes: what their sockets have read and not
    // yet sent, and what their requests being read hold.
    qint64 heldBytes() const;
    int connectionCount() const { return m_slots.count(); }

  private:
    using Id = ConnectionSlots::Id;
    // Connections refused at the door whose answer is still on its way, at most.
    static constexpr int kMaxTurningAway = 16;
    using Answer = HttpConnection::Answer;

    void acceptPending(QTcpServer* listener);
    void turnAway(QTcpSocket* socket, int status, const char* why, const QString& address);
    void forget(Id id);
    Answer serve(const HttpRequest& request, Id id, const QString& address);
    Answer serveCommand(const HttpRequest& request);
    Answer openWebSocket(const HttpRequest& request, Id id, const QString& address);
    Answer refuse(int status, const char* why, const QString& address, bool close = false);
    void handOver(QTcpSocket* socket, Id id);
    void adoptWebSockets();

    Stage m_stage;
    RemoteLimits m_limits;
    RemoteToken m_token;
    ClientRateLimit m_requestRate;
    ClientRateLimit m_openingRate;
    ConnectionSlots m_slots;
    RefusalLog m_refusals;
    QByteArray m_page;
    int m_turningAway = 0;
    QList<QTcpServer*> m_listeners;
    QHash<Id, QPointer<QTcpSocket>> m_sockets;
    QHash<Id, QPointer<HttpConnection>> m_connections;
    // Handed to the WebSocket side, by peer ("address port"), until it gives a socket back.
    QHash<QString, Id> m_upgrading;
    QHash<const QWebSocket*, Id> m_webSocketIds;
    QWebSocketServer m_webSockets;
    RemoteEventHub m_events;
};

}  // namespace velmora
