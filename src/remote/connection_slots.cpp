/*
 * Shares a limited number of connections among addresses, favouring those recently trusted. A new
 * connection must pass its address's own limit and then the total, where it may take the slot of
 * another. Each slot is also counted under its address, so open() and close() must change both
 * tables together. The caller supplies the time, against which trust expires.
 */
#include "remote/connection_slots.h"

#include <algorithm>

namespace velmora {

ConnectionSlots::ConnectionSlots(int maxConnections, int maxPerAddress)
    : m_maxConnections(maxConnections), m_maxPerAddress(maxPerAddress) {}

// An Opening without an id is a refusal: perAddressFull marks the address's own limit, otherwise
// the total was reached with nobody to displace. A trusted address skips only the first limit. An
// evicted slot is already closed here when its id is returned.
ConnectionSlots::Opening ConnectionSlots::open(const QString& address, Clock::time_point now) {
    Opening opening;
    if (!trusted(address, now) && countOf(address) >= m_maxPerAddress) {
        opening.perAddressFull = true;
        return opening;
    }
    if (count() >= m_maxConnections) {
        opening.evicted = victimFor(address, now);
        if (!opening.evicted) return opening;
        close(*opening.evicted);
    }
    const Id id = m_nextId++;
    m_slots.insert(id, Slot{address, Kind::http});
    ++m_perAddress[address];
    opening.id = id;
    return opening;
}

std::optional<ConnectionSlots::Id> ConnectionSlots::victimFor(const QString& address,
                                                              Clock::time_point now) const {
    const bool newcomerTrusted = trusted(address, now);
    const int newcomerHolds = countOf(address);
    std::optional<Id> victim;
    bool victimStranger = false;
    int victimHolds = 0;
    // The oldest first, so among equals the oldest slot of the busiest address goes.
    for (auto it = m_slots.cbegin(); it != m_slots.cend(); ++it) {
        const Slot& slot = it.value();
        // Admitted sockets are never displaced, and an address cannot gain a slot at its own
        // expense.
        if (slot.kind == Kind::admittedSocket || slot.address == address) continue;
        const bool stranger = !trusted(slot.address, now);
        const int holds = countOf(slot.address);
        // Between addresses of equal standing, only one holding more than the newcomer gives way.
        // If the newcomer holds 1, an address with 3 loses a slot before one with 2, and one with
        // 1 loses none. A stranger never displaces a trusted address.
        const bool fairer = stranger == !newcomerTrusted && holds > newcomerHolds;
        if (!(newcomerTrusted && stranger) && !fairer) continue;
        // A trusted newcomer takes from strangers before it takes from its own kind.
        if (!victim || (stranger && !victimStranger) ||
            (stranger == victimStranger && holds > victimHolds)) {
            victim = it.key();
            victimStranger = stranger;
            victimHolds = holds;
        }
    }
    return victim;
}

void ConnectionSlots::setKind(Id id, Kind kind) {
    const auto it = m_slots.find(id);
    if (it != m_slots.end()) it->kind = kind;
}

std::optional<ConnectionSlots::Kind> ConnectionSlots::kindOf(Id id) const {
    const auto it = m_slots.find(id);
    if (it == m_slots.end()) return std::nullopt;
    return it->kind;
}

// An unknown id is ignored, so closing a slot that was already evicted does not lower the
// address's count twice.
void ConnectionSlots::close(Id id) {
    const auto it = m_slots.find(id);
    if (it == m_slots.end()) return;
    const auto held = m_perAddress.find(it->address);
    // The entry goes with its last slot, so the table does not grow with addresses that have left.
    if (held != m_perAddress.end() && --held.value() <= 0) m_perAddress.erase(held);
    m_slots.erase(it);
}

void ConnectionSlots::trust(const QString& address, Clock::time_point now) {
    // Renewing an address already listed needs no room; only a new one pushes out the entry
    // trusted longest ago.
    if (!m_trusted.contains(address) && m_trusted.size() >= kMaxTrusted) {
        const auto oldest = std::min_element(m_trusted.begin(), m_trusted.end());
        m_trusted.erase(oldest);
    }
    m_trusted.insert(address, now);
}

bool ConnectionSlots::trusted(const QString& address, Clock::time_point now) const {
    const auto it = m_trusted.find(address);
    // Trust ends exactly at kTrustTime. An expired entry is not erased here, but counts as a
    // stranger.
    return it != m_trusted.end() && now - it.value() < kTrustTime;
}

// Counts sockets on their way to admission; plain HTTP connections and admitted sockets are left
// out.
int ConnectionSlots::waitingOf(const QString& address) const {
    return static_cast<int>(std::count_if(m_slots.cbegin(), m_slots.cend(), [&](const Slot& slot) {
        return slot.address == address &&
               (slot.kind == Kind::upgrading || slot.kind == Kind::waitingSocket);
    }));
}

int ConnectionSlots::admittedCount() const {
    return static_cast<int>(std::count_if(m_slots.cbegin(), m_slots.cend(), [](const Slot& slot) {
        return slot.kind == Kind::admittedSocket;
    }));
}

}  // namespace velmora
