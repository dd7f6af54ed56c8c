/*
 * Listens for the remote's clients and serves them its page, its JSON API and its live WebSockets.
 * acceptPending() gives a socket it lets in a slot Id and an HttpConnection, which calls serve()
 * for a request. An opening that passes openWebSocket() goes through handOver() to Qt, comes back
 * in adoptWebSockets() and is then run by m_events. The Id ties the maps of sockets, connections
 * and WebSockets together, and the end of the TCP socket gives the slot back through forget().
 */
#include "remote/remote_server.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <variant>

#include "remote/remote_command_parser.h"
#include "remote/remote_request_rules.h"

namespace velmora {
namespace {

constexpr int kOk = 200;
constexpr int kBadRequest = 400;
constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
constexpr int kUpgradeRequired = 426;
constexpr int kTooManyRequests = 429;
constexpr int kUnavailable = 503;

QByteArray loadPage() {
    QFile file(QStringLiteral(":/remote/remote.html"));
    // Read once, when the server is built. If the resource cannot be opened the page is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An IPv4 client of a dual-stack socket counts as the address it knows itself by.
QString addressOf(const QHostAddress& peer) {
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : peer.toString();
}

// Address and port together name one client connection. Both sides of the WebSocket hand-over
// build the key here, so an IPv4 client gets the same key from either.
QString peerKey(const QHostAddress& address, quint16 port) {
    return addressOf(address) + QLatin1Char(' ') + QString::number(port);
}

// These words are for the log only; they cover the refusals a connection makes by itself, before
// serve() sees a request.
const char* reasonOf(int status) {
    switch (status) {
        case 400:
            return "malformed request";
        case 408:
            return "request too slow";
        case 413:
            return "body too large";
        case 431:
            return "head too large";
        case 501:
            return "unknown transfer coding";
        case 505:
            return "not HTTP/1";
        default:
            return "refused";
    }
}

HttpConnection::Answer answerOf(HttpResponse response, bool close = false) {
    // The middle value is true only where openWebSocket() lets an opening through.
    return {std::move(response), false, close};
}

}  // namespace

RemoteServer::RemoteServer(Stage stage, const RemoteLimits& limits, QObject* parent)
    : QObject(parent),
      m_stage(std::move(stage)),
      m_limits(limits),
      m_slots(limits.maxConnections, limits.maxConnectionsPerAddress),
      m_page(loadPage()),
      m_webSockets(QStringLiteral("Velmora"), QWebSocketServer::NonSecureMode),
      m_events([this](const StageCommand& command) { m_stage.perform(command); }, limits, this) {
    connect(&m_webSockets, &QWebSocketServer::newConnection, this, &RemoteServer::adoptWebSockets);
    connect(&m_events, &RemoteEventHub::admitted, this, [this](const QWebSocket* socket) {
        // A socket that sent its token as a message changes from waiting to admitted here. For one
        // that showed it in the header, openWebSocket() has already set the same kind.
        const Id id = m_webSocketIds.value(socket);
        m_slots.setKind(id, ConnectionSlots::Kind::admittedSocket);
        m_slots.trust(addressOf(socket->peerAddress()));
    });
}

// Turned-away connections are not in m_connections but are children like the others, so the search
// by parent finds both sorts.
RemoteServer::~RemoteServer() {
    // The connections go first: a socket going with its listener says it disconnected, and
    // must find nobody reading it. The WebSockets go next with the hub, while their TCP
    // sockets are still there to say goodbye on.
    qDeleteAll(findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly));
}

bool RemoteServer::start(const QList<QHostAddress>& addresses, quint16 port) {
    for (const QHostAddress& address : addresses) {
        auto* listener = new QTcpServer(this);
        // Listed before it listens, so that a failure deletes this listener together with those
        // already open: either every address is served or none.
        m_listeners.append(listener);
        if (!listener->listen(address, port)) {
            qDeleteAll(m_listeners);
            m_listeners.clear();
            return false;
        }
        connect(listener, &QTcpServer::newConnection, this,
                [this, listener] { acceptPending(listener); });
    }
    // An empty list opens nothing and counts as failure.
    return !addresses.isEmpty();
}

// HTTP connections stay open, but serve() compares the token anew for each request, so they need
// the new one from now on. Live sockets are closed by the hub.
void RemoteServer::setToken(const RemoteToken& token) {
    m_token = token;
    m_slots.forgetTrust();
    m_events.setToken(token);
}

qint64 RemoteServer::heldBytes() const {
    qint64 held = 0;
    for (auto it = m_sockets.cbegin(); it != m_sockets.cend(); ++it) {
        // While an HttpConnection runs the socket it does the counting; after that, only Qt's own
        // buffers for the socket are left to add. Turned-away sockets are not in m_sockets and are
        // not counted.
        if (const HttpConnection* connection = m_connections.value(it.key()))
            held += connection->heldBytes();
        else if (const QTcpSocket* socket = it.value())
            held += socket->bytesAvailable() + socket->bytesToWrite();
    }
    return held;
}

void RemoteServer::acceptPending(QTcpServer* listener) {
    while (QTcpSocket* socket = listener->nextPendingConnection()) {
        const QString address = addressOf(socket->peerAddress());
        // The rate is checked before a slot is asked for, so an address that opens too fast cannot
        // push out another client's connection.
        if (!m_openingRate.allow(address)) {
            turnAway(socket, kTooManyRequests, "opening connections too fast", address);
            continue;
        }
        const ConnectionSlots::Opening opening = m_slots.open(address);
        // open() can name an older connection that has to give way. Its map entries stay until its
        // socket is destroyed and forget() runs.
        if (opening.evicted) {
            if (QTcpSocket* victim = m_sockets.value(*opening.evicted)) {
                m_refusals.refused(addressOf(victim->peerAddress()),
                                   "connection given to a fairer share");
                victim->abort();
            }
        }
        if (!opening.id) {
            turnAway(socket, kUnavailable,
                     opening.perAddressFull ? "too many connections from this address"
                                            : "too many connections",
                     address);
            continue;
        }
        const Id id = *opening.id;
        m_sockets.insert(id, socket);
        // Only the Id is captured: when destroyed is emitted, the object is no longer a usable
        // QTcpSocket.
        connect(socket, &QObject::destroyed, this, [this, id] { forget(id); });
        // The address is captured as text because a socket that has disconnected no longer reports
        // its peer.
        auto* connection = new HttpConnection(
            socket, m_limits,
            [this, id, address](const HttpRequest& request) { return serve(request, id, address); },
            this);
        m_connections.insert(id, connection);
        connect(connection, &HttpConnection::refused, this,
                [this, address](int status) { m_refusals.refused(address, reasonOf(status)); });
        connect(connection, &HttpConnection::upgraded, this,
                [this, id](QTcpSocket* upgraded) { handOver(upgraded, id); });
        connect(connection, &HttpConnection::finished, this, [this, id, connection] {
            // Taken out of the map first, so heldBytes() does not reach a connection about to be
            // deleted. The deletion itself waits because this runs inside the connection's own
            // signal.
            m_connections.remove(id);
            connection->deleteLater();
        });
    }
}

void RemoteServer::turnAway(QTcpSocket* socket, int status, const char* why,
                            const QString& address) {
    m_refusals.refused(address, why);
    // A flood of openings is cut unanswered: its answers would hold a descriptor each.
    if (m_turningAway >= kMaxTurningAway) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Not counted among the slots: it reads nothing and is gone once the answer is.
    ++m_turningAway;
    // The request handler is left empty because refuse() supplies the one answer this connection
    // gives.
    auto* connection = new HttpConnection(socket, m_limits, {}, this);
    connect(connection, &HttpConnection::finished, this, [this, connection] {
        --m_turningAway;
        connection->deleteLater();
    });
    connection->refuse(HttpResponse::error(status, why));
}

void RemoteServer::forget(Id id) {
    m_slots.close(id);
    m_sockets.remove(id);
    m_connections.remove(id);
    // An opening that ends between handOver() and adoptWebSockets() leaves its entry behind. The
    // map is keyed by peer, so the Id has to be searched for among the values.
    for (auto it = m_upgrading.begin(); it != m_upgrading.end();)
        it = it.value() == id ? m_upgrading.erase(it) : std::next(it);
}

RemoteServer::Answer RemoteServer::refuse(int status, const char* why, const QString& address,
                                          bool close) {
    // The same words go to the log and to the client. Answers made with answerOf() alone, such as
    // "not found" or a bad command, are not logged.
    m_refusals.refused(address, why);
    return answerOf(HttpResponse::error(status, why), close);
}

RemoteServer::Answer RemoteServer::serve(const HttpRequest& request, Id id,
                                         const QString& address) {
    // This comes before any look at the token, so clients that carry it are held to the rate too.
    if (!m_requestRate.allow(address))
        return refuse(kTooManyRequests, "too many requests", address);
    // Openings leave here whatever their path, because openWebSocket() has its own rules for path,
    // origin and token.
    if (request.listsToken("upgrade", "websocket")) return openWebSocket(request, id, address);
    const QByteArray path = request.path();
    const bool get = request.method == "GET" || request.method == "HEAD";
    // The page's link carries the token in its query; the API's calls only in the header.
    if (path == "/") {
        const QByteArray token = QUrlQuery(QString::fromLatin1(request.query()))
                                     .queryItemValue(QStringLiteral("token"))
                                     .toLatin1();
        // A wrong method and a wrong token get the same answer, so the client is not told which
        // one failed.
        if (!get || !m_token.matches(token)) return refuse(kForbidden, "forbidden", address);
        m_slots.trust(address);
        HttpResponse page{kOk, "text/html; charset=utf-8", m_page, {}};
        // The page runs only its own inline script and talks only to this server.
        page.headers.append(qMakePair(
            QByteArray("Content-Security-Policy"),
            QByteArray("default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                       "connect-src 'self'; img-src 'self' data:; base-uri 'none'; "
                       "form-action 'none'; frame-ancestors 'none'")));
        return answerOf(page);
    }
    // An API call needs both the token and a fitting origin; a request without an Origin field
    // passes the second test. Only then is the address trusted.
    if (!m_token.matches(RemoteRequestRules::bearerToken(request.field("authorization"))) ||
        !RemoteRequestRules::originAllowed(request.field("origin"), request.field("host")))
        return refuse(kForbidden, "forbidden", address);
    m_slots.trust(address);
    if (path == "/api/state" && get) return answerOf(HttpResponse::json(kOk, m_stage.state()));
    if (path == "/api/command" && request.method == "POST") return serveCommand(request);
    // Only callers with the token get this far. A known path with the wrong method ends here too,
    // such as GET on /api/command.
    return answerOf(HttpResponse::error(kNotFound, "not found"));
}

RemoteServer::Answer RemoteServer::serveCommand(const HttpRequest& request) {
    const RemoteCommandParser::Result parsed = RemoteCommandParser::parse(request.body);
    if (const auto* why = std::get_if<QString>(&parsed))
        return answerOf(HttpResponse::json(kBadRequest, {{QStringLiteral("error"), *why}}));
    // The parser has vouched for the form only; the stage can still decline. An empty optional
    // means the command was carried out, a string is the reason it was not.
    if (const std::optional<QString> why = m_stage.perform(std::get<StageCommand>(parsed)))
        return answerOf(HttpResponse::json(kBadRequest, {{QStringLiteral("error"), *why}}));
    return answerOf(HttpResponse::json(kOk, {{QStringLiteral("ok"), true}}));
}

RemoteServer::Answer RemoteServer::openWebSocket(const HttpRequest& request, Id id,
                                                 const QString& address) {
    // Checked as the WebSocket side will read it, so it never fails there: a failure there
    // would close the socket unanswered.
    if (!request.listsToken("connection", "upgrade"))
        return refuse(kBadRequest, "WebSocket opening without Connection: Upgrade", address);
    // Past here a refused opening also ends its connection: the client waits for a socket,
    // not for another answer.
    constexpr bool kClose = true;
    if (request.path() != RemoteEventHub::kPath ||
        !RemoteRequestRules::originAllowed(request.field("origin"), request.field("host")))
        return refuse(kForbidden, "forbidden", address, kClose);
    const QByteArray key = request.field("sec-websocket-key");
    constexpr qsizetype kKeyBytes = 16;
    // The opening must be a GET of at least HTTP/1.1, with a Host, no body and exactly one key.
    // The key must decode to 16 bytes, which is 24 characters in base64.
    if (request.method != "GET" || request.minorVersion < 1 || request.bareLineFeeds ||
        request.field("host").isEmpty() || request.contentLength > 0 || request.chunked ||
        request.fieldCount("sec-websocket-key") != 1 ||
        QByteArray::fromBase64Encoding(key, QByteArray::AbortOnBase64DecodingErrors)
                .decoded.size() != kKeyBytes)
        return refuse(kBadRequest, "malformed WebSocket opening", address, kClose);
    // Tested after the form, so only an otherwise well-formed opening is told which version to
    // come back with. The refusal is logged by hand because refuse() has no way to add the header.
    if (request.field("sec-websocket-version") != "13") {
        m_refusals.refused(address, "unsupported WebSocket version");
        HttpResponse response = HttpResponse::error(kUpgradeRequired, "upgrade required");
        response.headers.append(qMakePair(QByteArray("Sec-WebSocket-Version"), QByteArray("13")));
        return answerOf(response, kClose);
    }
    // A missing or wrong token in the header does not refuse the opening: a browser cannot set
    // that header, so the socket may still show the token in its first message.
    if (m_token.matches(RemoteRequestRules::bearerToken(request.field("authorization")))) {
        // The hub has the same cap, but can only close the socket by then. Here the client still
        // gets an HTTP answer.
        if (m_slots.admittedCount() >= m_limits.maxAdmittedSockets)
            return refuse(kUnavailable, "every live socket taken", address, kClose);
        m_slots.trust(address);
        m_slots.setKind(id, ConnectionSlots::Kind::admittedSocket);
    } else {
        if (m_slots.waitingOf(address) >= m_limits.maxWaitingSocketsPerAddress)
            return refuse(kTooManyRequests, "too many sockets waiting for the token", address,
                          kClose);
        // From here the slot becomes waitingSocket in adoptWebSockets() and admittedSocket when
        // the hub emits admitted.
        m_slots.setKind(id, ConnectionSlots::Kind::upgrading);
    }
    // The response is left at its defaults because Qt writes the answer to the opening itself.
    return {HttpResponse{}, true, false};
}

void RemoteServer::handOver(QTcpSocket* socket, Id id) {
    // The QWebSocket that Qt returns does not give access to this TCP socket, so the peer's
    // address and port are what links the two. The entry must be in place before Qt can announce
    // the new socket.
    m_upgrading.insert(peerKey(socket->peerAddress(), socket->peerPort()), id);
    // Qt reads the opening itself, answers it and gives back a QWebSocket (adoptWebSockets).
    m_webSockets.handleConnection(socket);
}

void RemoteServer::adoptWebSockets() {
    // One signal may stand for several finished openings, so the queue is emptied each time.
    while (m_webSockets.hasPendingConnections()) {
        std::unique_ptr<QWebSocket> socket(m_webSockets.nextPendingConnection());
        const Id id = m_upgrading.take(peerKey(socket->peerAddress(), socket->peerPort()));
        const QWebSocket* raw = socket.get();
        // This has to come before adopt(): with the token in the header the hub emits admitted
        // during that call, and the handler looks the Id up here.
        m_webSocketIds.insert(raw, id);
        // The TCP socket goes with its WebSocket, and its slot with it.
        connect(raw, &QObject::destroyed, this, [this, raw, id] {
            // The pointer serves only as a key; the object behind it is already being destroyed.
            m_webSocketIds.remove(raw);
            if (QTcpSocket* tcp = m_sockets.value(id)) tcp->deleteLater();
        });
        // A slot whose header held the token is already an admittedSocket and must not fall back
        // to waiting.
        if (m_slots.kindOf(id) == ConnectionSlots::Kind::upgrading)
            m_slots.setKind(id, ConnectionSlots::Kind::waitingSocket);
        m_events.adopt(std::move(socket));
    }
}

}  // namespace velmora
