/*
 * Writes a whole file through QSaveFile, which replaces the target only on commit.
 */
#include "platform/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace velmora {

bool AtomicFile::write(const QString& path, const QByteArray& bytes, QString* error) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The steps run in order and stop at the first failure; without a commit, QSaveFile discards
    // its temporary file.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error) *error = QStringLiteral("Could not write %1: %2").arg(path, file.errorString());
    return false;
}

}  // namespace velmora
