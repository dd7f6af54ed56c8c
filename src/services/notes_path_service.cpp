#include "services/notes_path_service.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

#include "platform/debug_log.h"

namespace velmora {
namespace {

const QString kNotesFolder = QStringLiteral("/Velmora/notes");

// The user's data folder as the XDG base directory rules name it; empty without HOME.
QString dataHome() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty()) return home + QStringLiteral("/.local/share");
    return {};
}

QString notesFolderPath() {
    const QString data = dataHome();
    if (!data.isEmpty()) return data + kNotesFolder;
    QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (support.isEmpty()) support = QDir::tempPath() + "/Velmora-support";
    return support + kNotesFolder;
}

// Where earlier versions kept the library on every platform.
QString legacyNotesFolderPath() {
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QString()
                          : home + QStringLiteral("/Library/Application Support") + kNotesFolder;
}

// Moves a library found at the old place to `target`, once. The library is weeks of downloads
// and the user's own folders: when it cannot be moved it is used where it is.
QString adoptLegacyFolder(const QString& target) {
    const QString legacy = legacyNotesFolderPath();
    if (legacy.isEmpty() || QFileInfo(target).isDir() || !QFileInfo(legacy).isDir()) return target;
    const QString parent = QFileInfo(target).path();
    if (QDir().mkpath(parent) && QDir().rename(legacy, target)) {
        logDebug(
            QStringLiteral("[Notes] Moved the sound library from %1 to %2").arg(legacy, target));
        return target;
    }
    // Another thread may have moved it a moment ago.
    if (QFileInfo(target).isDir()) return target;
    logDebug(QStringLiteral("[Notes] Could not move the sound library to %1; it stays in %2")
                 .arg(target, legacy));
    return legacy;
}

}  // namespace

QString getNotesDirectory() {
    const QString path = adoptLegacyFolder(notesFolderPath());
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) {
        throw std::runtime_error("Could not create the notes folder " + path.toStdString());
    }
    return path;
}

QString getNotesDirectoryPath() {
    return getNotesDirectory();
}

bool isNotesDownloaded() {
    const QString folder = getNotesDirectory();
    if (!QFileInfo::exists(folder + "/notes.json")) return false;
    return QFileInfo::exists(folder + "/pads.json");
}

}  // namespace velmora
