/*
 * Moves the home environment variables into a temporary folder and puts the old values back at the
 * end. They belong to the whole process, so two homes must be nested, not interleaved.
 */
#include "support/session/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora::test {

void pointHomeAt(const QString& root) {
    const QString config = root + "/.config";
    QDir().mkpath(config);
    qputenv("HOME", root.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + "/.local/share").toLocal8Bit());
}

TempHome::TempHome()
    : m_oldHome(qgetenv("HOME")),
      m_oldConfig(qgetenv("XDG_CONFIG_HOME")),
      m_oldData(qgetenv("XDG_DATA_HOME")) {
    pointHomeAt(m_dir.path());
}

TempHome::~TempHome() {
    qputenv("HOME", m_oldHome);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("XDG_DATA_HOME", m_oldData);
}

// Makes .local/share, then an ordinary file named Velmora in it, so that creating Velmora/notes
// fails. Returns false if that could not be set up.
bool TempHome::blockNotesFolder() const {
    const QString parent = QFileInfo(notesPath()).path();
    if (!QDir().mkpath(QFileInfo(parent).path())) return false;
    QFile blocker(parent);
    return blocker.open(QIODevice::WriteOnly);
}

QString TempHome::notesPath() const {
    return m_dir.path() + "/.local/share/Velmora/notes";
}

}  // namespace velmora::test
