#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "widgets/kit/dialog_frame.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class LinearProgressBar;

// "IMPORTAR PADS": where a pad pack comes from ("Pasta" or "Arquivo zip"), the new timbre's
// name, the twelve keys with the file that plays each (or "faltando"), the minor files kept
// apart, a key off pitch with its cents, and while the import runs a progress bar whose
// "Cancelar" stops it. Below, the musician's own timbres with "Renomear" (the list's entry
// becomes a field; "Salvar" or Enter gives the new name) and "Remover". A view: it reports
// what was chosen and shows what its owner hands it. UI thread.
class PadImportDialog : public DialogFrame {
    Q_OBJECT
  public:
    static constexpr int kWidth = 560;
    static constexpr int kKeys = 12;

    struct Match {
        QString source;                                   // the folder or zip, as picked
        std::array<std::optional<QString>, kKeys> files;  // by pitch class
        QStringList minorFiles;
    };

    explicit PadImportDialog(QWidget* parent = nullptr);

    // A new pack: its table, and `defaultName` in the name field; any message is cleared.
    void showMatch(const Match& match, const QString& defaultName);
    // How far key `pitchClass` is from its name, once measured; marked when `offPitch`.
    void showPitch(int pitchClass, double cents, bool offPitch);
    void setRunning(bool running);
    void setProgress(double fraction);
    // A problem in red, or a plain note; empty hides it.
    void showMessage(const QString& text, bool problem);
    void setImportedTimbres(const QStringList& names);

    bool isRunning() const { return m_running; }
    QLineEdit* nameField() const { return m_name; }
    QLabel* keyCell(int pitchClass) const { return m_keys[static_cast<std::size_t>(pitchClass)]; }
    QLabel* minorLine() const { return m_minor; }
    QLabel* messageLine() const { return m_message; }
    LinearProgressBar* progressBar() const { return m_progress; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* renameButton() const { return m_rename; }
    QLineEdit* renameField() const { return m_renameField; }
    QComboBox* importedList() const { return m_imported; }

  signals:
    void folderRequested();
    void zipRequested();
    // The trimmed, non-blank name for the pack shown.
    void importChosen(const QString& timbreName);
    void removeChosen(const QString& timbreName);
    // The trimmed new name, when it differs from the old one and is not blank.
    void renameChosen(const QString& from, const QString& to);
    // "Cancelar" while the import runs.
    void cancelChosen();
    // "Cancelar" otherwise: the owner closes the dialog.
    void closeChosen();

  private:
    void updateButtons();
    void chooseImport();
    // "Renomear" opens the entry for editing; pressed again ("Salvar"), it hands the name on.
    void toggleRename();
    void endRename();

    bool m_running = false;
    bool m_hasPack = false;
    QPushButton* m_folder;
    QPushButton* m_zip;
    QLabel* m_source;
    QLineEdit* m_name;
    std::array<QLabel*, kKeys> m_keys{};
    std::array<QString, kKeys> m_keyFiles;
    QLabel* m_minor;
    QLabel* m_message;
    LinearProgressBar* m_progress;
    QWidget* m_importedRow;
    QComboBox* m_imported;
    QLineEdit* m_renameField;
    QPushButton* m_rename;
    QPushButton* m_remove;
    QString m_renaming;  // the entry being renamed, or empty
    QPushButton* m_cancel;
    QPushButton* m_import;
};

}  // namespace velmora
