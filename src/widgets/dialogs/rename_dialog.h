#pragma once

#include <string>

#include "models/setlist_song.h"
#include "widgets/dialogs/midi_out_rows.h"
#include "widgets/dialogs/name_entry_box.h"

namespace velmora {

// Renames one setlist song and edits what it sends to the band's gear: "RENOMEAR", a field
// holding its current name and its MIDI messages. A confirmed name (trimmed, not blank) is
// reported by midiOutChosen() when the messages changed, then renameChosen() (with the song as
// those messages leave it), then closeChosen(); "Cancelar" reports closeChosen() alone.
class RenameDialog : public NameEntryBox {
    Q_OBJECT
  public:
    MidiOutRows* midiOutRows() const { return m_midiOut; }
    explicit RenameDialog(SetlistSong song, QWidget* parent = nullptr);

  signals:
    void renameChosen(const SetlistSong& song, const std::string& name);
    void midiOutChosen(const SetlistSong& song, const std::vector<MidiOutMessage>& messages);
    void closeChosen();

  protected:
    void nameConfirmed(const QString& name) override;
    void cancelled() override;

  private:
    SetlistSong m_song;
    MidiOutRows* m_midiOut;
};

// Opens the rename dialog for `song` over `screen`, with the name field focused, and returns it;
// it closes itself after either report. A click outside the box or Escape closes it without
// renaming; closing in any way discards the typed text.
RenameDialog* showRenameDialog(QWidget* screen, const SetlistSong& song);

}  // namespace velmora
