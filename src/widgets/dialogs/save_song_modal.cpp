/*
 * Presents the current settings as summary lines above empty MIDI rows and a map editor, then
 * reports the chosen name with both editors' contents. The base box decides when a name counts as
 * confirmed; this class turns that into a signal.
 */
#include "widgets/dialogs/save_song_modal.h"

#include "widgets/dialogs/map_editor.h"
#include "widgets/setlist/song_summary.h"

namespace velmora {
namespace {
const QString kSeparator = QStringLiteral(" \u00B7 ");
const QString kNoKey = QStringLiteral("\u2014");

QString channelLabel(OutputChannel channel) {
    return QString::fromStdString(outputChannelLabel(channel));
}

// Builds three lines of text once, at construction, so later changes to the configuration do not
// reach an open dialog. A tempo of 120 starts the first line with "BPM: 120", followed by the
// separator and the metre.
QStringList summaryLines(const AppConfig& config, const std::vector<Note>& notes) {
    const QString accent =
        config.accent ? QStringLiteral("Acentuacao") : QStringLiteral("Sem acento");
    return {
        QStringLiteral("BPM: %1").arg(config.bpm) + kSeparator + metreText(config),
        QStringLiteral("Compasso: ") + accent + kSeparator + QStringLiteral("MET:") +
            channelLabel(config.metChannel) + QStringLiteral(" PAD:") +
            channelLabel(config.padChannel),
        QStringLiteral("Nota: ") + keyName(notes, config.noteId, kNoKey),
    };
}
}  // namespace

SaveSongModal::SaveSongModal(const AppConfig& config, const std::vector<Note>& notes,
                             QWidget* parent)
    : NameEntryBox(QStringLiteral("SALVAR MUSICA"), QString(), summaryLines(config, notes), parent),
      m_midiOut(new MidiOutRows({}, this)),
      m_map(new MapEditor(
          config.sections,
          {config.bpm, config.effectiveMetre(), config.effectiveBeatGroups(), config.spokenGuide},
          this)),
      m_mapToggle(addSideToggle(QStringLiteral("MAPA"), m_map)) {
    setObjectName(QStringLiteral("SaveSongModal"));
    addAboveButtons(m_midiOut);
}

// Nothing here closes the dialog after saving; that is up to whoever receives the signal.
void SaveSongModal::nameConfirmed(const QString& name) {
    emit saveChosen(name.toStdString(), m_midiOut->messages(), m_map->sections(),
                    m_map->spokenGuide());
}

void SaveSongModal::cancelled() {
    emit cancelChosen();
}

}  // namespace velmora
