/*
 * Fills the shared naming form with a summary of the current settings and forwards its two
 * outcomes to the owner's callbacks. The base class has already trimmed the name and rejected a
 * blank one before nameConfirmed runs.
 */
#include "widgets/dialogs/save_song_modal.h"

#include "widgets/setlist/song_summary.h"

namespace velmora {
namespace {
const QString kSeparator = QStringLiteral(" \u00B7 ");
const QString kNoKey = QStringLiteral("\u2014");

QString channelLabel(OutputChannel channel) {
    return QString::fromStdString(outputChannelLabel(channel));
}

// Builds one string per detail line, in display order. A bpm of 120 starts the first line with
// "BPM: 120", followed by the separator and the metre.
QStringList summaryLines(const AppConfig& config, const std::vector<Note>& notes) {
    const QString accent =
        config.accent ? QStringLiteral("Acentuacao") : QStringLiteral("Sem acento");
    return {
        QStringLiteral("BPM: %1").arg(config.bpm) + kSeparator + metreText(config.time68),
        QStringLiteral("Compasso: ") + accent + kSeparator + QStringLiteral("MET:") +
            channelLabel(config.metChannel) + QStringLiteral(" PAD:") +
            channelLabel(config.padChannel),
        QStringLiteral("Nota: ") + keyName(notes, config.noteId, kNoKey),
    };
}
}  // namespace

// The summary is computed once here, so later changes to the config do not show in an open box.
SaveSongModal::SaveSongModal(const AppConfig& config, const std::vector<Note>& notes,
                             std::function<void(const std::string&)> onSave,
                             std::function<void()> onCancel, QWidget* parent)
    : NameEntryBox(QStringLiteral("SALVAR MUSICA"), QString(), summaryLines(config, notes), parent),
      m_onSave(std::move(onSave)),
      m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("SaveSongModal"));
}

void SaveSongModal::nameConfirmed(const QString& name) {
    // A copy: the owner usually dismisses the overlay holding this box from inside the handler.
    const auto onSave = m_onSave;
    if (onSave) onSave(name.toStdString());
}

void SaveSongModal::cancelled() {
    // Copied for the same reason as onSave: the running function must outlive this box.
    const auto onCancel = m_onCancel;
    if (onCancel) onCancel();
}

}  // namespace velmora
