/*
 * Takes a pad pack from the musician's choice to the notes folder through one dialog laid over the
 * screen. A picked path goes to a worker that reads only names, and its reading fills m_source and
 * m_missingKeys, which startImport relies on. The import runs as a second background job;
 * finishImport, back on the UI thread, reloads the catalogue, shows the problem, or asks about
 * pitch and starts again with consent. Renaming and removing go through changeTimbres on the UI
 * thread instead. Screen, dialog and overlay sit in QPointers because they can vanish between two
 * steps.
 */
#include "screens/pad_import_flow.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent>
#include <chrono>
#include <cmath>

#include "services/notes_loader.h"
#include "services/notes_path_service.h"
#include "services/padpack/pad_import_error.h"
#include "services/padpack/pad_pack_matcher.h"
#include "services/padpack/pad_pack_source.h"
#include "services/padpack/pad_timbre_catalogue.h"
#include "session/stage_session.h"
#include "widgets/dialogs/choice_box.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/dialogs/pad_import_dialog.h"
#include "widgets/dialogs/transient_notice.h"
#include "widgets/kit/palette.h"

namespace velmora {
namespace {

constexpr std::chrono::milliseconds kNoticeDuration{3500};
// The importer reports 0..1; a future's progress is an integer.
constexpr int kProgressSteps = 1000;

// What the table shows, read from the pack's names alone: nothing is unpacked or written.
struct PackReading {
    PadImportDialog::Match match;
    QString problem;
};

// Runs on a worker, so it touches no member of the flow and returns a plain value. Failures
// derived from std::exception become text in `problem`, which the receiver tests before it uses
// `match`.
PackReading readPackNames(const QString& path) {
    PackReading reading;
    try {
        const PadPackSource source(path, PadPackLimits{});
        const PadPackMatch match = PadPackMatcher::match(source.names());
        reading.match.source = path;
        for (int key = 0; key < PadPackMatch::kKeys; ++key) {
            // A key without a file leaves its entry in `files` empty; readPack later collects
            // those entries as the missing keys.
            if (const auto& file = match.keys[static_cast<std::size_t>(key)])
                reading.match.files[static_cast<std::size_t>(key)] = QString::fromStdString(*file);
        }
        for (const PadPackMatch::MinorFile& minor : match.minorFiles)
            reading.match.minorFiles.append(QString::fromStdString(minor.name));
    } catch (const PadImportError& error) {
        // Caught ahead of std::exception so that the error's own message reaches the dialog
        // instead of the general text below.
        reading.problem = error.message();
    } catch (const std::exception&) {
        reading.problem = QStringLiteral("Não foi possível ler o pacote.");
    }
    return reading;
}

// Suggests a name for the timbre. A folder keeps its full name, since a dot in it is no extension:
// folder "Warm.v2" gives "Warm.v2", and "Warm.v2.zip" gives the same because only the last suffix
// is cut.
QString defaultTimbreName(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() ? info.fileName() : info.completeBaseName();
}

}  // namespace

PadImportFlow::Picker PadImportFlow::Picker::system() {
    Picker picker;
    picker.folder = [](QWidget* parent) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Pasta do pacote de pads"));
    };
    picker.zip = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Arquivo zip do pacote de pads"),
                                            {}, QStringLiteral("Arquivo zip (*.zip)"));
    };
    return picker;
}

PadImportFlow::PadImportFlow(QWidget* screen, StageSession& session, QObject* parent)
    : QObject(parent), m_screen(screen), m_session(session) {}

PadImportFlow::~PadImportFlow() {
    // Only raises the flag and does not wait for the worker, which holds its own share of it. The
    // watcher is a child of this object and goes with it, so finishImport is not called
    // afterwards.
    if (m_cancelled) m_cancelled->store(true);
}

PadImportDialog* PadImportFlow::dialog() const {
    return m_dialog.data();
}

// Turns the exception into an empty string, which callers test before they build an importer or a
// catalogue on the path.
QString PadImportFlow::notesFolder() const {
    try {
        return getNotesDirectory();
    } catch (const std::exception&) {
        return QString();
    }
}

void PadImportFlow::notify(const QString& text, bool problem) {
    if (!m_screen) return;
    TransientNotice::show(m_screen->window(), text,
                          QColor::fromRgba(problem ? kit::kAccentRed : kit::kModuleFill),
                          kNoticeDuration);
}

void PadImportFlow::open() {
    // One dialog at a time: a second call while it is open does nothing. m_dialog becomes null by
    // itself once the dialog is destroyed, and open() works again.
    if (!m_screen || m_dialog) return;
    auto* dialog = new PadImportDialog;
    dialog->setObjectName(QStringLiteral("padImportDialog"));
    m_dialog = dialog;
    // Not closed by a stray click: the import may be running.
    m_overlay = ModalOverlay::open(m_screen, dialog, false);
    refreshImported();
    connect(dialog, &PadImportDialog::folderRequested, this, [this] { pick(m_picker.folder); });
    connect(dialog, &PadImportDialog::zipRequested, this, [this] { pick(m_picker.zip); });
    connect(dialog, &PadImportDialog::importChosen, this, [this](const QString& name) {
        m_timbreName = name;
        // The question about missing keys comes before any import starts. startImport takes a
        // non-empty m_missingKeys as already agreed to, so this check must stay in front of it.
        if (m_missingKeys.isEmpty()) {
            startImport(false);
        } else {
            askAboutMissingKeys();
        }
    });
    connect(dialog, &PadImportDialog::cancelChosen, this, [this] {
        // Asks the worker to stop and leaves the dialog in its running state; finishImport ends
        // that state when the worker returns. Between imports the pointer is null and the signal
        // has no effect.
        if (m_cancelled) m_cancelled->store(true);
    });
    connect(dialog, &PadImportDialog::closeChosen, this, &PadImportFlow::close);
    connect(dialog, &PadImportDialog::removeChosen, this, &PadImportFlow::removeTimbre);
    connect(dialog, &PadImportDialog::renameChosen, this, &PadImportFlow::renameTimbre);
}

void PadImportFlow::close() {
    if (m_overlay) m_overlay->dismiss();
}

void PadImportFlow::pick(const std::function<QString(QWidget*)>& picker) {
    // No new pack while an import runs, and an unset picker is treated like a cancelled choice.
    if (!m_dialog || m_dialog->isRunning() || !picker) return;
    const QString path = picker(m_screen);
    if (!path.isEmpty()) readPack(path);
}

void PadImportFlow::readPack(const QString& path) {
    // A zip's listing reads the archive: a worker's job, like the import.
    auto* watcher = new QFutureWatcher<PackReading>(this);
    // Connected before setFuture, so that even a reading that ends at once is reported. The lambda
    // runs on the UI thread because `this` is its context object.
    connect(watcher, &QFutureWatcher<PackReading>::finished, this, [this, watcher, path] {
        const PackReading reading = watcher->result();
        watcher->deleteLater();
        // The dialog may have closed, or an import may have begun, while the names were being
        // read; the reading is then dropped and m_source stays as it was.
        if (!m_dialog || m_dialog->isRunning()) return;
        if (!reading.problem.isEmpty()) {
            m_dialog->showMatch(PadImportDialog::Match{}, QString());
            m_dialog->showMessage(reading.problem, true);
            return;
        }
        m_source = path;
        // Rebuilt for each pack read, so that keys missing from an earlier one do not raise the
        // question for this one.
        m_missingKeys.clear();
        for (int key = 0; key < PadPackMatch::kKeys; ++key) {
            if (!reading.match.files[static_cast<std::size_t>(key)])
                m_missingKeys.append(QString::fromStdString(PadPackMatcher::keyName(key)));
        }
        m_dialog->showMatch(reading.match, defaultTimbreName(path));
    });
    watcher->setFuture(QtConcurrent::run(readPackNames, path));
}

void PadImportFlow::startImport(bool confirmedOffPitch) {
    if (!m_dialog || m_source.isEmpty()) return;
    const QString folder = notesFolder();
    if (folder.isEmpty()) {
        m_dialog->showMessage(QStringLiteral("A pasta de notas não existe."), true);
        return;
    }
    m_dialog->setRunning(true);
    // A fresh flag for each run: a cancel meant for an earlier import cannot stop this one.
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    PadImportRequest request;
    request.source = m_source;
    request.timbreName = m_timbreName;
    request.confirmedOffPitch = confirmedOffPitch;
    // True only after the musician answered "Importar" to the missing keys question, because
    // importChosen goes there first whenever the list is not empty. A repeat after the pitch
    // question carries the same consent.
    request.acceptMissingKeys = !m_missingKeys.isEmpty();

    auto* watcher = new QFutureWatcher<PadImportResult>(this);
    connect(watcher, &QFutureWatcher<PadImportResult>::progressValueChanged, this,
            [this](int value) {
                // Undoes the worker's scaling: a value of 250 out of 1000 steps reaches the dialog
                // as 0.25.
                if (m_dialog) m_dialog->setProgress(static_cast<double>(value) / kProgressSteps);
            });
    connect(watcher, &QFutureWatcher<PadImportResult>::finished, this, [this, watcher] {
        const PadImportResult result = watcher->result();
        watcher->deleteLater();
        finishImport(result);
    });
    // The flag is shared: a worker outliving this flow still reads a live one.
    const std::shared_ptr<std::atomic<bool>> cancelled = m_cancelled;
    // Folder and request are captured by copy, so the worker never reads the flow's members while
    // the UI thread may change them. Progress and result travel through the promise, and the
    // watcher delivers them on the UI thread.
    watcher->setFuture(QtConcurrent::run([folder, request,
                                          cancelled](QPromise<PadImportResult>& promise) {
        promise.setProgressRange(0, kProgressSteps);
        const PadImportResult result =
            PadPackImporter(folder).run(request, *cancelled, [&promise](double fraction) {
                // Rounds to the nearest step: a fraction of 0.3336 becomes 333.6 and is reported
                // as 334.
                promise.setProgressValue(static_cast<int>(std::lround(fraction * kProgressSteps)));
            });
        promise.addResult(result);
    }));
}

void PadImportFlow::finishImport(const PadImportResult& result) {
    // Dropped before anything else: from here on a cancel has no import to act on, and the
    // destructor has no flag to raise.
    m_cancelled.reset();
    if (!m_dialog) return;
    m_dialog->setRunning(false);
    for (const PadKeyReport& key : result.keys) {
        // Measured pitches are shown whatever the status, so the table already holds the figures
        // when the question or the problem appears. Keys without a measurement are left alone.
        if (key.centsFromKey) m_dialog->showPitch(key.pitchClass, *key.centsFromKey, key.offPitch);
    }
    switch (result.status) {
        case PadImportResult::Status::imported:
            m_session.reloadCatalogue();
            emit timbresChanged();
            close();
            notify(QStringLiteral("Timbre \"%1\" importado.").arg(m_timbreName), false);
            return;
        case PadImportResult::Status::needsConfirmation:
            // Nothing is repeated yet; only the answer to this question calls startImport again,
            // this time with the pitch confirmed.
            askAboutPitch(result);
            return;
        case PadImportResult::Status::failed:
            m_dialog->showMessage(result.message, true);
            return;
    }
}

void PadImportFlow::askAboutPitch(const PadImportResult& result) {
    if (!m_screen) return;
    QStringList lines;
    for (const PadKeyReport& key : result.keys) {
        if (!key.offPitch || !key.centsFromKey) continue;
        // The sign is dropped and the value rounded, so -37.6 reads as 38 cents. Only keys flagged
        // off pitch get a line, though others may have been measured too.
        lines.append(QStringLiteral("A nota %1 está %2 cents fora.")
                         .arg(QString::fromStdString(PadPackMatcher::keyName(key.pitchClass)))
                         .arg(std::lround(std::abs(*key.centsFromKey))));
    }
    if (lines.isEmpty()) return;
    // The question joins the last key's line, so with two keys off pitch it follows the second
    // one.
    lines.last() += QStringLiteral(" Importar mesmo assim?");
    askToImport(QStringLiteral("AFINAÇÃO"), lines, QStringLiteral("offPitchChoice"),
                [this] { startImport(true); });
}

void PadImportFlow::askAboutMissingKeys() {
    if (!m_screen) return;
    const qsizetype count = m_missingKeys.size();
    const QString line =
        count == 1
            ? QStringLiteral("Falta o tom %1.").arg(m_missingKeys.first())
            : QStringLiteral("Faltam os tons %1.").arg(m_missingKeys.join(QStringLiteral(", ")));
    // Counts the keys that do have a file: with 2 missing, the text offers kKeys - 2 and uses the
    // plural ending.
    const QString question =
        QStringLiteral("Importar os outros %1 tons? Sem arquivo, %2 não soa.")
            .arg(PadPackMatch::kKeys - count)
            .arg(count == 1 ? QStringLiteral("esse tom") : QStringLiteral("esses tons"));
    askToImport(QStringLiteral("TONS FALTANDO"), {line, question},
                QStringLiteral("missingKeysChoice"), [this] { startImport(false); });
}

void PadImportFlow::askToImport(const QString& title, const QStringList& lines, const QString& name,
                                const std::function<void()>& onImport) {
    // The order of the buttons matters: the answer is an index, so "Não" is 0 and "Importar" is 1,
    // the value tested below.
    auto* box = new ChoiceBox(title, lines, {QStringLiteral("Não"), QStringLiteral("Importar")});
    box->setObjectName(name);
    const QPointer<ModalOverlay> guard = ModalOverlay::open(m_screen, box, false);
    connect(box, &ChoiceBox::answered, this, [guard, onImport](int answer) {
        // The question is dismissed before onImport runs, so the import starts with the box
        // already on its way out. The guard covers an overlay destroyed earlier.
        if (guard) guard->dismiss();
        if (answer == 1) onImport();
    });
}

void PadImportFlow::removeTimbre(const QString& name) {
    // Capturing by reference holds here because changeTimbres calls the function before it
    // returns.
    changeTimbres([&](const PadTimbreCatalogue& timbres) { return timbres.remove(name); },
                  QStringLiteral("Timbre \"%1\" removido.").arg(name));
}

void PadImportFlow::renameTimbre(const QString& from, const QString& to) {
    changeTimbres(
        [&](const PadTimbreCatalogue& timbres) {
            // An empty optional means success. The songs are touched only then, so a refused
            // rename leaves them on the old name, and they are updated before changeTimbres
            // reloads the catalogue.
            const std::optional<QString> problem = timbres.rename(from, to);
            // The songs that play this timbre follow it to its new name.
            if (!problem) m_session.renamePadFolder(from.toStdString(), to.toStdString());
            return problem;
        },
        QStringLiteral("Timbre \"%1\" renomeado para \"%2\".").arg(from, to));
}

void PadImportFlow::changeTimbres(
    const std::function<std::optional<QString>(const PadTimbreCatalogue&)>& change,
    const QString& doneText) {
    if (!m_dialog) return;
    const QString folder = notesFolder();
    const std::optional<QString> problem =
        folder.isEmpty() ? std::optional<QString>(QStringLiteral("A pasta de notas não existe."))
                         : change(PadTimbreCatalogue(folder));
    // A problem leaves early: the list is not read again, the catalogue is not reloaded and
    // timbresChanged is not emitted.
    if (problem) {
        m_dialog->showMessage(*problem, true);
        return;
    }
    refreshImported();
    m_dialog->showMessage(doneText, false);
    m_session.reloadCatalogue();
    emit timbresChanged();
}

// Lists the pad folders found on disk that the timbre catalogue recognises as imported; other pad
// folders are left out, so the dialog does not offer them for renaming or removal. Without a notes
// folder the list is emptied.
void PadImportFlow::refreshImported() {
    if (!m_dialog) return;
    const QString folder = notesFolder();
    QStringList imported;
    if (!folder.isEmpty()) {
        const PadTimbreCatalogue timbres(folder);
        for (const std::string& pad : NotesLoader::readCatalogue(folder).padFolders) {
            const QString name = QString::fromStdString(pad);
            if (timbres.isImported(name)) imported.append(name);
        }
    }
    m_dialog->setImportedTimbres(imported);
}

}  // namespace velmora
