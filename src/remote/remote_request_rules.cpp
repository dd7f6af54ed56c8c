/*
 * Reads the bearer token and checks the Origin of a request by plain comparison, keeping no state.
 */
#include "remote/remote_request_rules.h"

namespace velmora {

QByteArray RemoteRequestRules::bearerToken(QByteArrayView authorization) {
    // The scheme's name is case-insensitive; one or more spaces follow it.
    constexpr QByteArrayView kScheme("Bearer");
    // The length is tested first because first() and the index after it need more bytes than the
    // scheme's name has.
    if (authorization.size() <= kScheme.size() ||
        authorization.first(kScheme.size()).compare(kScheme, Qt::CaseInsensitive) != 0 ||
        authorization[kScheme.size()] != ' ')
        return {};
    return authorization.sliced(kScheme.size()).trimmed().toByteArray();
}

bool RemoteRequestRules::originAllowed(QByteArrayView origin, QByteArrayView host) {
    if (origin.isEmpty()) return true;
    if (host.isEmpty()) return false;
    // The whole origin must match, so another port or an https origin is refused.
    return origin == QByteArray("http://") + host.toByteArray();
}

}  // namespace velmora
