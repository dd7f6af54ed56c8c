#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

#include "remote/client_rate_limit.h"
#include "remote/remote_limits.h"
#include "remote/remote_token.h"
#include "session/stage_command.h"

class QWebSocket;

namespace velmora {

// The remote's live connections (the WebSocket at /api/events). A socket is told nothing and
// may ask nothing until it shows the token: in an "Authorization: Bearer" header when it
// opened, or, for a browser, which cannot set one, as its first message {"token": "..."}
// within the limits' auth time. A socket from a foreign web page (its Origin not this server),
// on another path, sending binary or oversized messages, over the rate, not reading what it is
// sent, or showing the token while all the admitted places are taken, is closed. Only admitted
// sockets count against that cap: strangers still waiting cannot fill it. Once admitted, a
// socket hears every event and may send the API's commands. UI thread.
class RemoteEventHub : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kPath = "/api/events";

    using Perform = std::function<void(const StageCommand&)>;
    RemoteEventHub(Perform perform, const RemoteLimits& limits, QObject* parent = nullptr);
    ~RemoteEventHub() override;

    // The token a socket must show. A new one cuts off every socket at once.
    void setToken(const RemoteToken& token);
    void adopt(std::unique_ptr<QWebSocket> socket);
    // To every admitted socket.
    void broadcast(const QByteArray& event);
    // What a socket hears first, once admitted.
    void setGreeting(std::function<QByteArray()> greeting) { m_greeting = std::move(greeting); }
    // The addresses of the admitted sockets.
    QStringList clients() const;

  signals:
    void clientsChanged();
    // `socket` showed the token and hears the events from now on.
    void admitted(const QWebSocket* socket);

  private:
    void admit(QWebSocket* socket);
    void onMessage(QWebSocket* socket, const QString& message);
    void drop(QWebSocket* socket);
    void closeAll();

    Perform m_perform;
    RemoteLimits m_limits;
    std::function<QByteArray()> m_greeting;
    RemoteToken m_token;
    ClientRateLimit m_limit;
    QList<QWebSocket*> m_waiting;  // opened, no token shown yet
    QList<QWebSocket*> m_admitted;
};

}  // namespace velmora
