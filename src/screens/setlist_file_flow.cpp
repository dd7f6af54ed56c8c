/*
 * Carries setlists between the session and files, and back from the session's history. Each action
 * first checks that the setlist is loaded, then asks the musician, and only after the answer
 * changes anything. Import and history finish in a lambda that runs later, so they carry copies of
 * what was read instead of pointing at locals. Outcomes, good or bad, end in notify().
 */
#include "screens/setlist_file_flow.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <chrono>
#include <memory>

#include "services/setlist_file.h"
#include "session/setlist_session.h"
#include "widgets/dialogs/choice_box.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/dialogs/transient_notice.h"
#include "widgets/kit/palette.h"
#include "widgets/setlist/setlist_history_box.h"

namespace velmora {
namespace {

constexpr std::chrono::milliseconds kNoticeDuration{3500};

QString songsText(std::size_t count) {
    return count == 1 ? QStringLiteral("1 música") : QStringLiteral("%1 músicas").arg(count);
}

// The platform may name a documents folder that does not exist on disk, so it is checked and the
// home folder stands in for it.
QString exportFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

}  // namespace

SetlistFileFlow::SetlistFileFlow(QWidget* screen, SetlistSession& setlist, QObject* parent)
    : QObject(parent), m_screen(screen), m_setlist(setlist) {}

void SetlistFileFlow::notify(const QString& text, bool problem) {
    if (!m_screen) return;
    TransientNotice::show(m_screen->window(), text,
                          QColor::fromRgba(problem ? kit::kAccentRed : kit::kModuleFill),
                          kNoticeDuration);
}

// Tells the musician itself when the answer is no, so callers just return. It keeps a list still
// being read from being exported, replaced or added to.
bool SetlistFileFlow::ready() {
    if (m_setlist.loaded()) return true;
    notify(QStringLiteral("O setlist ainda está sendo lido; tente de novo em um instante."), true);
    return false;
}

void SetlistFileFlow::exportSetlist() {
    if (!ready()) return;
    const QString suggested =
        QDir(exportFolder()).filePath(SetlistFile::defaultFileName(QDate::currentDate()));
    // An unset picker gives an empty path, the same as a cancelled dialog.
    const QString path = m_picker.exportPath ? m_picker.exportPath(m_screen, suggested) : QString();
    if (path.isEmpty()) return;
    // An empty string means the file was written; otherwise the text is shown as it came.
    const QString problem = m_setlist.exportTo(path);
    if (!problem.isEmpty()) {
        notify(problem, true);
        return;
    }
    notify(QStringLiteral("Setlist exportado: %1 em %2")
               .arg(songsText(m_setlist.songs().size()), QFileInfo(path).fileName()),
           false);
}

void SetlistFileFlow::importSetlist() {
    if (!ready()) return;
    const QString path = m_picker.importPath ? m_picker.importPath(m_screen) : QString();
    // The screen is checked after the picker returns, because a file dialog runs its own event
    // loop and the screen may be gone by then.
    if (path.isEmpty() || !m_screen) return;
    // Read before the question is asked, so that a bad file is reported at once and the box can
    // say how many songs there are.
    const SetlistFile::Reading reading = SetlistFile::read(path);
    if (!reading.ok()) {
        notify(reading.problem, true);
        return;
    }
    const QString file = QFileInfo(path).fileName();
    // The buttons' order fixes the answers used below: 0 cancels, 1 replaces, 2 adds.
    auto* box = new ChoiceBox(
        QStringLiteral("IMPORTAR"),
        {QStringLiteral("%1 em %2.").arg(songsText(reading.songs.size()), file),
         QStringLiteral("Adicionar põe as músicas depois das que já estão no setlist; "
                        "Substituir troca o setlist por elas (a lista atual fica no histórico).")},
        {QStringLiteral("Cancelar"), QStringLiteral("Substituir"), QStringLiteral("Adicionar")});
    box->setObjectName(QStringLiteral("importChoice"));
    ModalOverlay* overlay = ModalOverlay::open(m_screen, box, true);
    const QPointer<ModalOverlay> guard(overlay);
    const std::vector<SetlistSong> songs = reading.songs;
    connect(box, &ChoiceBox::answered, this, [this, guard, songs, file](int answer) {
        if (guard) guard->dismiss();
        if (answer == 0) return;
        const bool append = answer == 2;
        // Only adding counts the songs already there: 10 from the file with 30 in the list make
        // 40, while replacing makes 10. The list is counted at the time of the answer, not when
        // the file was read.
        const std::size_t total = songs.size() + (append ? m_setlist.songs().size() : 0);
        // Checked before importSongs, so going over the limit leaves the setlist untouched;
        // exactly kMaxSongs is still accepted.
        if (total > static_cast<std::size_t>(SetlistFile::kMaxSongs)) {
            notify(SetlistFile::tooManySongs(total, "O setlist com essas músicas") +
                       QStringLiteral(" Nada foi importado."),
                   true);
            return;
        }
        m_setlist.importSongs(songs, append);
        notify(append ? QStringLiteral("%1 de %2 adicionadas ao setlist.")
                            .arg(songsText(songs.size()), file)
                      : QStringLiteral("Setlist substituído pelas %1 de %2.")
                            .arg(songsText(songs.size()), file),
               false);
    });
}

void SetlistFileFlow::showHistory() {
    if (!m_screen || !ready()) return;
    const std::vector<SetlistVersion> versions = m_setlist.history();
    std::vector<SetlistHistoryBox::Row> rows;
    const QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
    // Rows are built in the order of `versions`, so the index the box reports picks the same entry
    // in both.
    for (const SetlistVersion& version : versions)
        rows.push_back({portuguese.toString(version.savedAt.toLocalTime(),
                                            QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                        static_cast<int>(version.songs.size())});
    auto* box = new SetlistHistoryBox(rows);
    ModalOverlay* overlay = ModalOverlay::open(m_screen, box, true);
    const QPointer<ModalOverlay> guard(overlay);
    connect(box, &SetlistHistoryBox::closeChosen, this, [guard] {
        if (guard) guard->dismiss();
    });
    // Both lists are copied into the lambda: the choice comes after this method has returned, and
    // it must refer to the versions shown even if the history has grown since.
    connect(box, &SetlistHistoryBox::restoreChosen, this, [this, guard, versions, rows](int index) {
        if (guard) guard->dismiss();
        // Guards the subscript below; a row number outside the list closes the box and restores
        // nothing.
        if (index < 0 || index >= static_cast<int>(versions.size())) return;
        m_setlist.restore(versions[static_cast<std::size_t>(index)]);
        notify(QStringLiteral("Setlist de %1 restaurado; o anterior está no histórico.")
                   .arg(rows[static_cast<std::size_t>(index)].savedAt),
               false);
    });
}

}  // namespace velmora
