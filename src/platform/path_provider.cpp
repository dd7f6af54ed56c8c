/*
 * Asks Qt for the platform's folders on each call, so no path is cached and none is created.
 */
#include "platform/path_provider.h"

#include <QDir>
#include <QStandardPaths>

namespace velmora {

QString PathProvider::applicationSupportDirectory() const {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString PathProvider::temporaryDirectory() const {
    return QDir::tempPath();
}

}  // namespace velmora
