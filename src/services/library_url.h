#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace velmora {

// Whether the sound library may be fetched from `url`: https:// with a host (a deployer's
// server, certificates checked), or file:// of an absolute path on this machine (the archive
// the sounds package installs; an empty host or "localhost"). Anything else, plain http:// and
// relative addresses included, is refused rather than fetched: nothing but TLS or the package
// manager vouches for the archive. Nullopt when usable, else why not, worded for the user. Any
// thread.
std::optional<QString> libraryUrlRefusal(const QUrl& url);

}  // namespace velmora
