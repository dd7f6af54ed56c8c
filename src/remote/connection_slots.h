#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <chrono>
#include <optional>

namespace velmora {

// Who holds the remote's connections, and who gets one when they are all taken. Every slot
// counts against the cap in all; an address that has not shown the token lately (a stranger)
// also against a cap of its own. When every slot is taken, an address that showed the token
// takes a stranger's slot, the stranger holding the most giving its oldest; otherwise a
// newcomer takes from an address of its own kind only if that one holds more than it does.
// Admitted live sockets are never taken, and no stranger ever takes a trusted address's slot.
// So a phone with the token gets in however many strangers wait, and strangers among
// themselves get equal shares. Pure bookkeeping, no sockets. UI thread.
class ConnectionSlots {
  public:
    using Id = quint64;
    using Clock = std::chrono::steady_clock;
    enum class Kind { http, upgrading, waitingSocket, admittedSocket };
    // How long an address that showed the token is trusted after it last did.
    static constexpr std::chrono::minutes kTrustTime{15};
    // Trusted addresses remembered at most; the longest unseen are forgotten first.
    static constexpr int kMaxTrusted = 64;

    struct Opening {
        std::optional<Id> id;       // none: refused
        std::optional<Id> evicted;  // the slot given up for it, to be closed by the caller
        bool perAddressFull = false;
    };

    // `maxPerAddress` holds for strangers.
    ConnectionSlots(int maxConnections, int maxPerAddress);

    Opening open(const QString& address, Clock::time_point now = Clock::now());
    void setKind(Id id, Kind kind);
    std::optional<Kind> kindOf(Id id) const;
    void close(Id id);

    void trust(const QString& address, Clock::time_point now = Clock::now());
    bool trusted(const QString& address, Clock::time_point now = Clock::now()) const;
    // A new token: nobody is trusted until they show it.
    void forgetTrust() { m_trusted.clear(); }

    int count() const { return static_cast<int>(m_slots.size()); }
    int countOf(const QString& address) const { return m_perAddress.value(address); }
    // Live sockets from `address` that have not shown the token (being opened, or waiting).
    int waitingOf(const QString& address) const;
    int admittedCount() const;

  private:
    struct Slot {
        QString address;
        Kind kind = Kind::http;
    };
    std::optional<Id> victimFor(const QString& address, Clock::time_point now) const;

    int m_maxConnections;
    int m_maxPerAddress;
    Id m_nextId = 1;
    QMap<Id, Slot> m_slots;  // by age: the oldest first
    QHash<QString, int> m_perAddress;
    QHash<QString, Clock::time_point> m_trusted;
};

}  // namespace velmora
