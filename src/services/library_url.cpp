/*
 * Accepts an address by returning nullopt, and otherwise builds a Portuguese message quoting it in
 * display form, which leaves out any password.
 */
#include "services/library_url.h"

#include <QDir>

namespace velmora {

std::optional<QString> libraryUrlRefusal(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && scheme == QLatin1String("https") && !url.host().isEmpty()) {
        return std::nullopt;
    }
    if (url.isValid() && scheme == QLatin1String("file") &&
        (url.host().isEmpty() || url.host() == QLatin1String("localhost")) &&
        QDir::isAbsolutePath(url.path()) && url.path().size() > 1) {
        return std::nullopt;
    }
    return QStringLiteral(
               "o endereço dos sons (%1) não é aceito: só https:// ou file:// de um arquivo "
               "deste computador")
        .arg(url.toDisplayString());
}

}  // namespace velmora
