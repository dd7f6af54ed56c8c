#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <functional>

#include "remote/client_rate_limit.h"
#include "remote/remote_event_hub.h"
#include "remote/remote_token.h"
#include "session/stage_command.h"

namespace velmora {

// The remote's HTTP side, on Qt's own HTTP server: the page at "/" (the token in the link's
// query), the state at GET /api/state and the commands at POST /api/command (the token in an
// "Authorization: Bearer" header), and the live events through the hub at /api/events. Any
// request without the token where it belongs gets 403 and nothing else: no song name, not
// even whether a path exists. Each client address is rate-limited before anything else is
// looked at. UI thread.
class RemoteServer : public QAbstractHttpServer {
    Q_OBJECT
  public:
    struct Stage {
        std::function<QJsonObject()> state;
        std::function<void(const StageCommand&)> perform;
    };

    RemoteServer(Stage stage, QObject* parent = nullptr);

    // Listens on `port` of each address; false, with nothing left listening, when any is
    // refused (the port in use, an address gone).
    bool start(const QList<QHostAddress>& addresses, quint16 port);
    void setToken(const RemoteToken& token);
    RemoteEventHub& events() { return m_events; }

  protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

  private:
    void adoptWebSockets();

    Stage m_stage;
    RemoteToken m_token;
    ClientRateLimit m_limit;
    RemoteEventHub m_events;
};

}  // namespace velmora
