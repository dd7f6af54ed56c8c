/*
 * Moves the process's home, config and data folders under another root through environment
 * variables; TempHome saves the old values before the switch and puts them back when it goes.
 */
#include "support/temp_home.h"

#include <QDir>

namespace velmora::test {

void pointHomeAt(const QString& root) {
    const QString config = root + "/.config";
    // Only the config folder is created here, not the data folder.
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

QString TempHome::notesPath() const {
    return m_dir.path() + "/Library/Application Support/Velmora/notes";
}

}  // namespace velmora::test
