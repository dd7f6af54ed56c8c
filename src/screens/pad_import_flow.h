#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "services/padpack/pad_pack_importer.h"

namespace velmora {

class ModalOverlay;
class PadImportDialog;
class PadTimbreCatalogue;
class StageSession;

// What the PAD module's "IMPORTAR PADS" leads to: the import dialog over the main screen, the
// pack's table read before anything is written, the import on a worker while the screen and
// the sound go on, the question for a key out of tune, the catalogue read again afterwards,
// and the renaming and removal of a timbre imported earlier. UI thread.
class PadImportFlow : public QObject {
    Q_OBJECT
  public:
    // Where a pack comes from, as the musician picks it; an empty path means cancelled. The
    // system's file dialogs by default; tests put their own answers in.
    struct Picker {
        std::function<QString(QWidget* parent)> folder;
        std::function<QString(QWidget* parent)> zip;
        static Picker system();
    };

    PadImportFlow(QWidget* screen, StageSession& session, QObject* parent = nullptr);
    // Stops an import still running; its result is dropped.
    ~PadImportFlow() override;

    void setPicker(Picker picker) { m_picker = std::move(picker); }

    void open();
    // The open dialog, or null.
    PadImportDialog* dialog() const;

  signals:
    // An import or a removal changed the notes folder; the catalogue is being read again.
    void timbresChanged();

  private:
    void pick(const std::function<QString(QWidget*)>& picker);
    void readPack(const QString& path);
    void startImport(bool confirmedOffPitch);
    void finishImport(const PadImportResult& result);
    void askAboutPitch(const PadImportResult& result);
    // A pack without every key is imported only once the musician agrees.
    void askAboutMissingKeys();
    // A question over the screen answered "Não" or "Importar"; `onImport` runs on the second.
    void askToImport(const QString& title, const QStringList& lines, const QString& name,
                     const std::function<void()>& onImport);
    void removeTimbre(const QString& name);
    void renameTimbre(const QString& from, const QString& to);
    // Runs `change` on the notes folder's timbres; done, the dialog says `doneText` and the
    // catalogue is read again, otherwise the dialog shows the problem.
    void changeTimbres(
        const std::function<std::optional<QString>(const PadTimbreCatalogue&)>& change,
        const QString& doneText);
    void refreshImported();
    void notify(const QString& text, bool problem);
    void close();
    QString notesFolder() const;

    QPointer<QWidget> m_screen;
    StageSession& m_session;
    Picker m_picker = Picker::system();
    QPointer<ModalOverlay> m_overlay;
    QPointer<PadImportDialog> m_dialog;
    QString m_source;
    QString m_timbreName;
    QStringList m_missingKeys;  // of the pack shown, by name
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

}  // namespace velmora
