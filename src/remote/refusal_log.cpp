/*
 * Writes debug lines for refused clients and counts, per address, the refusals that follow too
 * soon to get a line of their own.
 */
#include "remote/refusal_log.h"

#include <algorithm>

#include "platform/debug_log.h"

namespace velmora {

void RefusalLog::refused(const QString& address, const char* why, Clock::time_point now) {
    auto entry = m_entries.find(address);
    // A counted refusal leaves logged alone, so a steady stream still gets its lines: refusals at
    // 0, 10, 20 and 70 seconds give a line at 0 and one at 70 that mentions 2 more.
    if (entry != m_entries.end() && now - entry->logged < kQuietTime) {
        ++entry->unlogged;
        return;
    }
    const int before = entry == m_entries.end() ? 0 : entry->unlogged;
    if (entry == m_entries.end()) {
        if (m_entries.size() >= kMaxAddresses) {
            // Only a new address meeting a full table gets here; the erased address loses its
            // count.
            const auto oldest = std::min_element(
                m_entries.begin(), m_entries.end(),
                [](const Entry& a, const Entry& b) { return a.logged < b.logged; });
            m_entries.erase(oldest);
        }
        entry = m_entries.insert(address, Entry{});
    }
    entry->logged = now;
    entry->unlogged = 0;
    logDebug(before > 0
                 ? QStringLiteral("[Remote] Refused %1: %2 (and %3 more since the last line)")
                       .arg(address, QLatin1String(why))
                       .arg(before)
                 : QStringLiteral("[Remote] Refused %1: %2").arg(address, QLatin1String(why)));
}

}  // namespace velmora
