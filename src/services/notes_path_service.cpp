#include "services/notes_path_service.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

namespace velmora {
namespace {

QString notesFolderPath() {
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty()) return home + "/Library/Application Support/" + "Velmora/notes";
    QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (support.isEmpty()) support = QDir::tempPath() + "/Velmora-support";
    return support + "/" + "Velmora/notes";
}

}  // namespace

QString getNotesDirectory() {
    const QString path = notesFolderPath();
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) {
        throw std::runtime_error("Could not create the notes folder " + path.toStdString());
    }
    return path;
}

QString getNotesDirectoryPath() { return getNotesDirectory(); }

bool isNotesDownloaded() {
    const QString folder = getNotesDirectory();
    if (!QFileInfo::exists(folder + "/notes.json")) return false;
    return QFileInfo::exists(folder + "/pads.json");
}

}  // namespace velmora
