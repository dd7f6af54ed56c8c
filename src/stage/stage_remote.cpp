/*
 * Serves the stage session to remote clients: it opens a server on the chosen network addresses,
 * passes their commands to the session and broadcasts state, beats and sections back. The
 * session's signals are connected once, at construction, and do nothing while no server exists. A
 * server pointer that is set means the remote is listening; restart() and stop() change it
 * together with the address list. Changes of state are gathered through a timer, while beats and
 * section starts go out at once.
 */
#include "stage/stage_remote.h"

#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>

#include "platform/debug_log.h"
#include "platform/preferences_store.h"
#include "remote/remote_server.h"
#include "remote/remote_state.h"
#include "session/setlist_session.h"
#include "session/stage_session.h"

namespace velmora {
namespace {

// The payload sits under a key the caller names, next to the type: a beat gives
// {"type":"beat","beat":2}, in compact form without line breaks.
QByteArray eventOf(const QString& type, const QString& field, const QJsonValue& value) {
    return QJsonDocument(QJsonObject{{QStringLiteral("type"), type}, {field, value}})
        .toJson(QJsonDocument::Compact);
}

// An IPv6 address holds colons itself, so a URL needs it in brackets to tell it from the port:
// [::1]:8765.
QString hostPart(const QHostAddress& address) {
    return address.protocol() == QAbstractSocket::IPv6Protocol
               ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
               : address.toString();
}

bool reachable(const QNetworkInterface& network) {
    return network.flags().testFlag(QNetworkInterface::IsUp) &&
           network.flags().testFlag(QNetworkInterface::IsRunning);
}

}  // namespace

StageRemote::StageRemote(StageSession& session, PreferencesStore& store, QObject* parent)
    : QObject(parent), m_session(session), m_store(store) {
    // Single shot at interval 0 fires once control is back in the event loop, so five signals
    // raised by one action end in one message.
    m_stateTimer.setSingleShot(true);
    m_stateTimer.setInterval(0);
    connect(&m_stateTimer, &QTimer::timeout, this, &StageRemote::sendState);
    for (auto signal : {&StageSession::configChanged, &StageSession::metronomeChanged,
                        &StageSession::setlistChanged, &StageSession::padChanged,
                        &StageSession::catalogueChanged, &StageSession::transitionsChanged})
        connect(&session, signal, this, &StageRemote::stateChanged);
    connect(&session, &StageSession::beatChanged, this, &StageRemote::sendBeat);
    connect(&session, &StageSession::sectionChanged, this, &StageRemote::stateChanged);
    connect(&session, &StageSession::sectionStarted, this, &StageRemote::sendSection);
    // The stored choices are only read here; nothing listens until start() or a setter calls
    // restart().
    m_interface = store.text(QString::fromLatin1(kInterfaceKey)).value_or(QString());
    m_enabled = store.boolean(QString::fromLatin1(kEnabledKey)).value_or(false);
}

void StageRemote::start() {
    if (m_enabled) restart();
}

StageRemote::~StageRemote() = default;

// A stored value outside 1 to 65535 falls back to the default: 0 or 70000 gives 8765. The test
// comes before the cast, which would wrap 70000 to 4464.
quint16 StageRemote::port() const {
    const int stored = m_store.integer(QString::fromLatin1(kPortKey)).value_or(kDefaultPort);
    return stored > 0 && stored <= 65535 ? static_cast<quint16>(stored) : kDefaultPort;
}

// Loaded on first use and kept from then on. A missing or unreadable stored token is replaced by a
// new one, saved at once so that the links still work in the next run; if the save fails, the
// token holds for this run.
const RemoteToken& StageRemote::token() {
    if (m_token.isValid()) return m_token;
    m_token = RemoteToken::fromHex(
        m_store.text(QString::fromLatin1(kTokenKey)).value_or(QString()).toLatin1());
    if (!m_token.isValid()) {
        m_token = RemoteToken::generate();
        QString error;
        if (!m_store.setText(QString::fromLatin1(kTokenKey), QString::fromLatin1(m_token.hex()),
                             &error))
            logDebug(QStringLiteral("[Remote] Token not saved: ") + error);
    }
    return m_token;
}

QList<QHostAddress> StageRemote::listenAddresses() const {
    QList<QHostAddress> addresses;
    for (const QNetworkInterface& network : QNetworkInterface::allInterfaces()) {
        if (!reachable(network)) continue;
        // An empty choice lets every running interface through, loopback included.
        if (!m_interface.isEmpty() && network.name() != m_interface) continue;
        for (const QNetworkAddressEntry& entry : network.addressEntries()) {
            const QHostAddress address = entry.ip();
            // Link-local IPv6 needs a scope a phone's browser cannot type.
            if (address.protocol() == QAbstractSocket::IPv6Protocol && address.isLinkLocal())
                continue;
            addresses.append(address);
        }
    }
    return addresses;
}

// Also serves a change of network while listening. The old server goes first, since it holds the
// port the new one binds to. Each path ends in changed(), so callers need not emit it.
void StageRemote::restart() {
    stop();
    m_problem.clear();
    const QList<QHostAddress> addresses = listenAddresses();
    if (addresses.isEmpty()) {
        m_problem = m_interface.isEmpty()
                        ? QStringLiteral("Nenhuma rede disponível para o remoto")
                        : QStringLiteral("A rede %1 não está disponível").arg(m_interface);
    } else {
        // Held locally until it has started: a server that fails to start is destroyed at the end
        // of this block and m_server stays null, which is what listening() reports.
        auto server = std::make_unique<RemoteServer>(
            RemoteServer::Stage{[this] { return RemoteState::of(m_session); },
                                [this](const StageCommand& command) { return perform(command); }});
        // Goes through token() rather than m_token, so the token exists before links() reads the
        // member directly.
        server->setToken(token());
        // Has the same shape as the message of sendState(), so a client can handle both alike. The
        // state is built when the greeting is asked for, not now.
        server->events().setGreeting([this] {
            return eventOf(QStringLiteral("state"), QStringLiteral("state"),
                           RemoteState::of(m_session));
        });
        connect(&server->events(), &RemoteEventHub::clientsChanged, this, &StageRemote::changed);
        if (server->start(addresses, port())) {
            m_server = std::move(server);
            m_listening = addresses;
            logDebug(QStringLiteral("[Remote] Listening on port %1 (%2 addresses)")
                         .arg(port())
                         .arg(addresses.size()));
        } else {
            m_problem = QStringLiteral("A porta %1 já está em uso: o remoto não pôde ser ligado")
                            .arg(port());
        }
    }
    if (!m_problem.isEmpty()) {
        logDebug(QStringLiteral("[Remote] Not listening: ") + m_problem);
        emit notice(m_problem);
    }
    emit changed();
}

// Clears the addresses with the server, so addresses() and links() turn empty too. It emits
// nothing: both callers emit changed() when they are done.
void StageRemote::stop() {
    m_server.reset();
    m_listening.clear();
}

void StageRemote::setEnabled(bool on) {
    m_enabled = on;
    QString error;
    if (!m_store.setBoolean(QString::fromLatin1(kEnabledKey), on, &error))
        logDebug(QStringLiteral("[Remote] Choice not saved: ") + error);
    // restart() emits changed() itself; only the other branch has to.
    if (on) {
        restart();
    } else {
        stop();
        m_problem.clear();
        logDebug(QStringLiteral("[Remote] Off"));
        emit changed();
    }
}

void StageRemote::chooseInterface(const QString& name) {
    m_interface = name;
    QString error;
    if (!m_store.setText(QString::fromLatin1(kInterfaceKey), name, &error))
        logDebug(QStringLiteral("[Remote] Network choice not saved: ") + error);
    // While the remote is off the name is just kept; the next restart() picks it up.
    if (m_enabled)
        restart();
    else
        emit changed();
}

void StageRemote::renewToken() {
    m_token = RemoteToken::generate();
    QString error;
    if (!m_store.setText(QString::fromLatin1(kTokenKey), QString::fromLatin1(m_token.hex()),
                         &error))
        logDebug(QStringLiteral("[Remote] Token not saved: ") + error);
    // A running server takes the new token in place, so port and addresses stay as they are.
    if (m_server) m_server->setToken(m_token);
    logDebug(QStringLiteral("[Remote] Token renewed"));
    emit changed();
}

QStringList StageRemote::addresses() const {
    QStringList shown;
    QStringList loopback;
    for (const QHostAddress& address : m_listening) {
        // Loopback addresses are set apart, so that the first entry is one another device can use
        // whenever there is one.
        const QString text = QStringLiteral("http://%1:%2").arg(hostPart(address)).arg(port());
        (address.isLoopback() ? loopback : shown).append(text);
    }
    return shown + loopback;
}

QStringList StageRemote::links() const {
    QStringList withToken;
    for (const QString& address : addresses())
        withToken.append(address + QStringLiteral("/?token=") + QString::fromLatin1(m_token.hex()));
    return withToken;
}

QString StageRemote::hostName() const {
    return QHostInfo::localHostName();
}

QStringList StageRemote::clients() const {
    return m_server ? m_server->events().clients() : QStringList();
}

QStringList StageRemote::interfaceNames() {
    QStringList names;
    for (const QNetworkInterface& network : QNetworkInterface::allInterfaces())
        if (reachable(network) && !network.addressEntries().isEmpty()) names.append(network.name());
    return names;
}

std::optional<QString> StageRemote::perform(const StageCommand& command) {
    // The keys ignore a song number past the list; a client asking for one is told so.
    const auto* select = std::get_if<stage_command::SelectSong>(&command);
    // Indexes start at 0: of 5 songs, 4 is accepted and 5 is answered with the text. The negative
    // case is tested first, so the cast only sees values it keeps unchanged. An empty result means
    // the command went to the session.
    if (select && (select->index < 0 ||
                   static_cast<std::size_t>(select->index) >= m_session.setlist().songs().size()))
        return QStringLiteral("no song at that index");
    m_session.perform(command);
    return std::nullopt;
}

void StageRemote::stateChanged() {
    // A timer already running covers this change as well, since sendState() reads the session only
    // when it fires.
    if (m_server && !m_stateTimer.isActive()) m_stateTimer.start();
}

void StageRemote::sendState() {
    // Tested again because the server may have been stopped between the change and the timer.
    if (m_server)
        m_server->events().broadcast(
            eventOf(QStringLiteral("state"), QStringLiteral("state"), RemoteState::of(m_session)));
}

void StageRemote::sendSection(int index) {
    if (!m_server) return;
    // The index comes with the signal, name and bars from the session's current section; with
    // none, the message carries an empty name and 0 bars.
    const std::optional<HeardSection>& position = m_session.currentSection();
    m_server->events().broadcast(eventOf(
        QStringLiteral("section"), QStringLiteral("section"),
        QJsonObject{
            {QStringLiteral("index"), index},
            {QStringLiteral("name"), position ? QString::fromStdString(position->name) : QString()},
            {QStringLiteral("bars"), position ? position->bars : 0}}));
}

void StageRemote::sendBeat() {
    if (!m_server) return;
    const std::optional<int> beat = m_session.currentBeat();
    // No current beat is sent as -1, so the field is a number in every message.
    m_server->events().broadcast(
        eventOf(QStringLiteral("beat"), QStringLiteral("beat"), beat ? *beat : -1));
}

}  // namespace velmora
