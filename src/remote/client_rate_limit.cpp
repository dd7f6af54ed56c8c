/*
 * Decides whether a client's request may pass, using one token bucket per client. Buckets are
 * refilled by calculation when a request arrives, so no timer is needed, and idle ones are cleared
 * only when a new client finds the table full.
 */
#include "remote/client_rate_limit.h"

#include <algorithm>

namespace velmora {

ClientRateLimit::ClientRateLimit(double perSecond, double burst)
    : m_perSecond(perSecond), m_burst(burst) {}

bool ClientRateLimit::allow(const QString& client, Clock::time_point now) {
    auto bucket = m_buckets.find(client);
    if (bucket == m_buckets.end()) {
        // Makes room before the insert, so the new bucket cannot be the one erased.
        if (m_buckets.size() >= kMaxClients) forgetIdle(now);
        bucket = m_buckets.insert(client, Bucket{m_burst, now});
    }
    const double seconds = std::chrono::duration<double>(now - bucket->updated).count();
    // At the default rate, an empty bucket holds 10 tokens after half a second and is full after
    // two. A time earlier than the last update adds nothing.
    bucket->tokens = std::min(m_burst, bucket->tokens + std::max(0.0, seconds) * m_perSecond);
    bucket->updated = now;
    if (bucket->tokens < 1.0) return false;
    bucket->tokens -= 1.0;
    return true;
}

void ClientRateLimit::forgetIdle(Clock::time_point now) {
    // A bucket that has refilled completely says nothing a new one would not.
    const auto fullAgain = std::chrono::duration<double>(m_burst / m_perSecond);
    for (auto it = m_buckets.begin(); it != m_buckets.end();) {
        if (now - it->updated >= fullAgain)
            it = m_buckets.erase(it);
        else
            ++it;
    }
    // Still full of active addresses: the oldest goes.
    if (m_buckets.size() >= kMaxClients) {
        auto oldest = std::min_element(
            m_buckets.begin(), m_buckets.end(),
            [](const Bucket& a, const Bucket& b) { return a.updated < b.updated; });
        m_buckets.erase(oldest);
    }
}

}  // namespace velmora
