#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

#include "remote/remote_token.h"
#include "session/stage_command.h"

namespace velmora {

class PreferencesStore;
class RemoteServer;
class StageSession;

// The phone remote of the stage: a web page and a small API served by the program itself,
// which drive the session with the same commands as the keys and show what the screen shows.
// Off until switched on; while on it listens on the chosen network only, and answers only
// those who carry the token of the link in its QR code. Kept in the preferences:
// "remote_enabled", "remote_port", "remote_token" and "remote_interface" (a network
// interface's name; absent, every one). UI thread.
class StageRemote : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kEnabledKey = "remote_enabled";
    static constexpr const char* kPortKey = "remote_port";
    static constexpr const char* kTokenKey = "remote_token";
    static constexpr const char* kInterfaceKey = "remote_interface";
    static constexpr quint16 kDefaultPort = 8765;

    StageRemote(StageSession& session, PreferencesStore& store, QObject* parent = nullptr);
    ~StageRemote() override;
    // Listens when the remote was left on.
    void start();

    bool enabled() const { return m_enabled; }
    bool listening() const { return m_server != nullptr; }
    quint16 port() const;
    // Empty: every network.
    QString interfaceName() const { return m_interface; }
    // Why the remote is on but not listening; empty otherwise.
    QString problem() const { return m_problem; }
    // The links a phone opens, the token in each: the machine's addresses on the chosen
    // networks, loopback last. Empty while not listening.
    QStringList links() const;
    // The same without the token, for the screen: "http://192.168.0.20:8765".
    QStringList addresses() const;
    QString hostName() const;
    // Who holds a live connection, by address.
    QStringList clients() const;
    // The interfaces with an address a phone could reach.
    static QStringList interfaceNames();

    void setEnabled(bool on);
    void chooseInterface(const QString& name);
    // A new token: every phone paired so far is cut off at once and must scan again.
    void renewToken();

  signals:
    void changed();
    // The remote could not start, in words for the screen.
    void notice(const QString& text);

  private:
    void restart();
    void stop();
    QList<QHostAddress> listenAddresses() const;
    const RemoteToken& token();
    std::optional<QString> perform(const StageCommand& command);
    void stateChanged();
    void sendState();
    void sendBeat();
    // One message as a section of the click map begins.
    void sendSection(int index);

    StageSession& m_session;
    PreferencesStore& m_store;
    bool m_enabled = false;
    QString m_interface;
    QString m_problem;
    RemoteToken m_token;
    std::unique_ptr<RemoteServer> m_server;
    QList<QHostAddress> m_listening;
    QTimer m_stateTimer;  // gathers the changes of one event into one message
};

}  // namespace velmora
