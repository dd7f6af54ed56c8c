#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace velmora {

// How the remote reads who is asking: the token of an "Authorization: Bearer" header, and
// whether a browser's Origin is the remote's own page. Any thread.
class RemoteRequestRules {
  public:
    // The token of "Bearer <token>" (the scheme in any case); empty for any other header.
    static QByteArray bearerToken(QByteArrayView authorization);
    // No Origin (a script, a stage controller), or the page this server served, at the host
    // the request names. Anything else is another web site reaching in through the browser.
    static bool originAllowed(QByteArrayView origin, QByteArrayView host);
};

}  // namespace velmora
