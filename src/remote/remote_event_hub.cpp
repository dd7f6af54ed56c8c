/*
 * Keeps the live WebSockets in two lists, those still to show the token and those admitted, and
 * passes events out and commands in. adopt() takes a socket over and screens it; admit() moves it
 * up once the token matches, whether it came in the opening's header or through onMessage().
 * Closing a screened socket does not edit the lists directly: its disconnected signal leads to
 * drop(), which does.
 */
#include "remote/remote_event_hub.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebSocket>
#include <variant>

#include "remote/remote_command_parser.h"
#include "remote/remote_request_rules.h"

namespace velmora {
namespace {
// RFC 6455's registry has it; this Qt's enumeration does not name it.
constexpr auto kTryAgainLater = static_cast<QWebSocketProtocol::CloseCode>(1013);
}  // namespace

RemoteEventHub::RemoteEventHub(Perform perform, const RemoteLimits& limits, QObject* parent)
    : QObject(parent), m_perform(std::move(perform)), m_limits(limits) {}

// ~QObject deletes the sockets after the lists are destroyed, so a disconnected signal at that
// point would run drop() on members that are gone.
RemoteEventHub::~RemoteEventHub() {
    // The sockets are children: they go with the hub, without telling it.
    for (QWebSocket* socket : m_waiting + m_admitted) socket->disconnect(this);
}

void RemoteEventHub::setToken(const RemoteToken& token) {
    // The new token is in place before the sockets are closed, so the old one admits nobody from
    // here on.
    m_token = token;
    closeAll();
}

void RemoteEventHub::adopt(std::unique_ptr<QWebSocket> owned) {
    QWebSocket* socket = owned.release();
    socket->setParent(this);
    const QNetworkRequest request = socket->request();
    const QByteArray host = request.rawHeader("Host");
    const bool fits = socket->requestUrl().path() == QLatin1String(kPath) &&
                      RemoteRequestRules::originAllowed(socket->origin().toUtf8(), host) &&
                      m_limit.allow(socket->peerAddress().toString());
    if (!fits) {
        // No signal is connected yet, so drop() will not run and the socket has to be released
        // here.
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setMaxAllowedIncomingMessageSize(RemoteCommandParser::kMaxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(RemoteCommandParser::kMaxMessageBytes);
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& message) { onMessage(socket, message); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [socket] { socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported); });
    if (m_token.matches(RemoteRequestRules::bearerToken(request.rawHeader("Authorization")))) {
        admit(socket);
        return;
    }
    m_waiting.append(socket);
    // The socket is the timer's context, so the call is dropped if the socket is destroyed first.
    // An admitted socket has left m_waiting and is not touched.
    QTimer::singleShot(m_limits.authTimeout, socket, [this, socket] {
        if (m_waiting.contains(socket)) socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
    });
}

void RemoteEventHub::admit(QWebSocket* socket) {
    m_waiting.removeOne(socket);
    // A socket turned away here is in neither list, so its drop() emits no clientsChanged.
    if (m_admitted.size() >= m_limits.maxAdmittedSockets) {
        socket->close(kTryAgainLater);
        return;
    }
    m_admitted.append(socket);
    emit admitted(socket);
    if (m_greeting) socket->sendTextMessage(QString::fromUtf8(m_greeting()));
    emit clientsChanged();
}

void RemoteEventHub::onMessage(QWebSocket* socket, const QString& message) {
    const QByteArray bytes = message.toUtf8();
    // Openings and messages draw on the same limit per address. A message over it is dropped
    // without an answer while the socket stays open, even if that message held the token.
    if (!m_limit.allow(socket->peerAddress().toString())) return;
    if (m_waiting.contains(socket)) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        const QJsonObject object = document.object();
        // A waiting socket gets one try: a second field beside the token, or a wrong token, closes
        // it.
        if (document.isObject() && object.size() == 1 &&
            m_token.matches(object.value(QLatin1String("token")).toString().toLatin1()))
            admit(socket);
        else
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        return;
    }
    const RemoteCommandParser::Result parsed = RemoteCommandParser::parse(bytes);
    // A message that does not parse is ignored without a reply, and the outcome of a command is
    // not reported either.
    if (const auto* command = std::get_if<StageCommand>(&parsed)) m_perform(*command);
}

void RemoteEventHub::drop(QWebSocket* socket) {
    const bool wasAdmitted = m_admitted.removeOne(socket);
    m_waiting.removeOne(socket);
    socket->deleteLater();
    if (wasAdmitted) emit clientsChanged();
}

void RemoteEventHub::closeAll() {
    // The sum is a list of its own, so drop() can change both members while this loop runs.
    for (QWebSocket* socket : m_waiting + m_admitted)
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
}

void RemoteEventHub::broadcast(const QByteArray& event) {
    const QString text = QString::fromUtf8(event);
    for (QWebSocket* socket : m_admitted) {
        // A phone that has stopped reading is let go rather than queued for without end.
        if (socket->bytesToWrite() > m_limits.maxUnsentBytes) {
            socket->abort();
            continue;
        }
        socket->sendTextMessage(text);
    }
}

QStringList RemoteEventHub::clients() const {
    QStringList addresses;
    for (const QWebSocket* socket : m_admitted) {
        QHostAddress address = socket->peerAddress();
        // An IPv4 client of a dual-stack socket shows as it knows itself.
        bool isV4 = false;
        const quint32 v4 = address.toIPv4Address(&isV4);
        if (isV4) address = QHostAddress(v4);
        addresses.append(address.toString());
    }
    return addresses;
}

}  // namespace velmora
