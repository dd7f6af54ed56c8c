#include "remote/remote_request_rules.h"

namespace velmora {

QByteArray RemoteRequestRules::bearerToken(QByteArrayView authorization) {
    constexpr QByteArrayView kScheme("Bearer ");
    if (!authorization.startsWith(kScheme)) return {};
    return authorization.sliced(kScheme.size()).trimmed().toByteArray();
}

bool RemoteRequestRules::originAllowed(QByteArrayView origin, QByteArrayView host) {
    if (origin.isEmpty()) return true;
    if (host.isEmpty()) return false;
    return origin == QByteArray("http://") + host.toByteArray();
}

}  // namespace velmora
