#include "remote/remote_server.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QTcpServer>
#include <QUrlQuery>
#include <QWebSocket>
#include <variant>

#include "remote/remote_command_parser.h"
#include "remote/remote_request_rules.h"

namespace velmora {
namespace {

using Status = QHttpServerResponder::StatusCode;

// Nothing the remote sends is kept by a browser or a proxy, sniffed into another type, or
// followed by a Referer carrying the page's link.
void addCommonHeaders(QHttpServerResponse& response) {
    response.addHeader("Cache-Control", "no-store");
    response.addHeader("X-Content-Type-Options", "nosniff");
    response.addHeader("Referrer-Policy", "no-referrer");
}

void reply(QHttpServerResponder&& responder, const QJsonObject& body, Status status) {
    QHttpServerResponse response("application/json",
                                 QJsonDocument(body).toJson(QJsonDocument::Compact), status);
    addCommonHeaders(response);
    response.write(std::move(responder));
}

void refuse(QHttpServerResponder&& responder, Status status, const char* why) {
    reply(std::move(responder), QJsonObject{{QStringLiteral("error"), QLatin1String(why)}}, status);
}

QByteArray page() {
    QFile file(QStringLiteral(":/remote/remote.html"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void servePage(QHttpServerResponder&& responder) {
    QHttpServerResponse response("text/html; charset=utf-8", page(), Status::Ok);
    addCommonHeaders(response);
    // The page runs only its own inline script and talks only to this server.
    response.addHeader("Content-Security-Policy",
                       "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                       "connect-src 'self'; img-src 'self' data:; base-uri 'none'; "
                       "form-action 'none'; frame-ancestors 'none'");
    response.write(std::move(responder));
}

}  // namespace

RemoteServer::RemoteServer(Stage stage, QObject* parent)
    : QAbstractHttpServer(parent), m_stage(std::move(stage)), m_events(m_stage.perform, this) {
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this,
            &RemoteServer::adoptWebSockets);
}

bool RemoteServer::start(const QList<QHostAddress>& addresses, quint16 port) {
    for (const QHostAddress& address : addresses) {
        if (listen(address, port) == 0) {
            for (QTcpServer* server : servers()) server->close();
            return false;
        }
    }
    return !addresses.isEmpty();
}

void RemoteServer::setToken(const RemoteToken& token) {
    m_token = token;
    m_events.setToken(token);
}

void RemoteServer::adoptWebSockets() {
    while (hasPendingWebSocketConnections()) m_events.adopt(nextPendingWebSocketConnection());
}

bool RemoteServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Qt's server hands an upgrade to its WebSocket side as well: that side answers it, and
    // the hub decides whether the socket stays.
    if (request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0) return true;
    QHttpServerResponder responder = makeResponder(request, socket);
    if (!m_limit.allow(request.remoteAddress().toString())) {
        refuse(std::move(responder), Status::TooManyRequests, "too many requests");
        return true;
    }
    const QString path = request.url().path();
    const bool get = request.method() == QHttpServerRequest::Method::Get;
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    // The page's link carries the token in its query; the API's calls only in the header.
    if (path == QLatin1String("/")) {
        const QByteArray token = request.query().queryItemValue(QStringLiteral("token")).toLatin1();
        if (!get || !m_token.matches(token))
            refuse(std::move(responder), Status::Forbidden, "forbidden");
        else
            servePage(std::move(responder));
        return true;
    }
    if (!m_token.matches(RemoteRequestRules::bearerToken(request.value("Authorization"))) ||
        !RemoteRequestRules::originAllowed(request.value("Origin"), request.value("Host"))) {
        refuse(std::move(responder), Status::Forbidden, "forbidden");
        return true;
    }
    if (path == QLatin1String("/api/state") && get) {
        reply(std::move(responder), m_stage.state(), Status::Ok);
    } else if (path == QLatin1String("/api/command") && post) {
        const RemoteCommandParser::Result parsed = RemoteCommandParser::parse(request.body());
        if (const auto* why = std::get_if<QString>(&parsed)) {
            const Status status = request.body().size() > RemoteCommandParser::kMaxMessageBytes
                                      ? Status::PayloadTooLarge
                                      : Status::BadRequest;
            reply(std::move(responder), QJsonObject{{QStringLiteral("error"), *why}}, status);
        } else {
            m_stage.perform(std::get<StageCommand>(parsed));
            reply(std::move(responder), QJsonObject{{QStringLiteral("ok"), true}}, Status::Ok);
        }
    } else {
        refuse(std::move(responder), Status::NotFound, "not found");
    }
    return true;
}

void RemoteServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    refuse(makeResponder(request, socket), Status::Forbidden, "forbidden");
}

}  // namespace velmora
