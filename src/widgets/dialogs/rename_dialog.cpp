/*
 * Fills the shared name box with a song's current values and reports the edits as signals. The
 * dialog works on its own copy of the song, and showRenameDialog() ties its closing signal to the
 * overlay that holds it.
 */
#include "widgets/dialogs/rename_dialog.h"

#include "widgets/dialogs/map_editor.h"
#include "widgets/dialogs/modal_overlay.h"

namespace velmora {

// The base reads the name before the song is moved into m_song; the later members must read
// m_song, not the parameter.
RenameDialog::RenameDialog(SetlistSong song, QWidget* parent)
    : NameEntryBox(QStringLiteral("RENOMEAR"), QString::fromStdString(song.name), {}, parent),
      m_song(std::move(song)),
      m_midiOut(new MidiOutRows(m_song.midiOut, this)),
      m_map(new MapEditor(m_song.config.sections,
                          {m_song.config.bpm, m_song.config.effectiveMetre(),
                           m_song.config.effectiveBeatGroups(), m_song.config.spokenGuide},
                          this)),
      m_mapToggle(addSideToggle(QStringLiteral("MAPA"), m_map)) {
    setObjectName(QStringLiteral("RenameDialog"));
    addAboveButtons(m_midiOut);
}

void RenameDialog::nameConfirmed(const QString& name) {
    // A copy: a receiver may change what the song was taken from.
    SetlistSong song = m_song;
    const std::vector<MidiOutMessage> messages = m_midiOut->messages();
    if (messages != song.midiOut) {
        emit midiOutChosen(song, messages);
        // The rename is of the song as the new messages left it.
        song.midiOut = messages;
    }
    // The map is reported even when unchanged. closeChosen() follows last, since it starts the
    // dismissal.
    emit renameChosen(song, name.toStdString(), m_map->sections(), m_map->spokenGuide());
    emit closeChosen();
}

void RenameDialog::cancelled() {
    emit closeChosen();
}

RenameDialog* showRenameDialog(QWidget* screen, const SetlistSong& song) {
    // Created without a parent; the overlay adopts it and deletes it, so the returned pointer is
    // valid until then.
    auto* dialog = new RenameDialog(song);
    ModalOverlay* overlay = ModalOverlay::open(screen, dialog, true);
    QObject::connect(dialog, &RenameDialog::closeChosen, overlay, &ModalOverlay::dismiss);
    return dialog;
}

}  // namespace velmora
