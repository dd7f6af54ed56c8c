#pragma once

#include <QString>
#include <QTemporaryDir>

namespace velmora::test {

// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME into `root` (creating the config folder).
void pointHomeAt(const QString& root);

// A fresh HOME and XDG_CONFIG_HOME for the lifetime of one test; the previous values come back
// afterwards.
class TempHome {
  public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString notesPath() const;
    // A file where the notes folder's parent should be: the folder can never be created.
    bool blockNotesFolder() const;

  private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
    QByteArray m_oldData;
};

}  // namespace velmora::test
