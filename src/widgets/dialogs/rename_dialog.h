#pragma once

#include <string>

#include "models/setlist_song.h"
#include "widgets/dialogs/midi_out_rows.h"
#include "widgets/dialogs/name_entry_box.h"

class QPushButton;

namespace velmora {

class MapEditor;

// Renames one setlist song and edits what it sends to the band's gear and its map: "RENOMEAR", a
// field holding its current name, its MIDI messages, and "MAPA" opening its sections beside them.
// A confirmed name (trimmed, not blank) is reported by midiOutChosen() when the messages changed,
// then renameChosen() (with the song as those messages leave it, and the map's sections as the
// dialog leaves them), then closeChosen(); "Cancelar" reports closeChosen() alone.
class RenameDialog : public NameEntryBox {
    Q_OBJECT
  public:
    MidiOutRows* midiOutRows() const { return m_midiOut; }
    MapEditor* mapEditor() const { return m_map; }
    QPushButton* mapToggle() const { return m_mapToggle; }
    explicit RenameDialog(SetlistSong song, QWidget* parent = nullptr);

  signals:
    void renameChosen(const velmora::SetlistSong& song, const std::string& name,
                      const std::vector<velmora::SongSection>& sections, bool spokenGuide);
    void midiOutChosen(const SetlistSong& song, const std::vector<MidiOutMessage>& messages);
    void closeChosen();

  protected:
    void nameConfirmed(const QString& name) override;
    void cancelled() override;

  private:
    SetlistSong m_song;
    MidiOutRows* m_midiOut;
    MapEditor* m_map;
    QPushButton* m_mapToggle;
};

// Opens the rename dialog for `song` over `screen`, with the name field focused, and returns it;
// it closes itself after either report. A click outside the box or Escape closes it without
// renaming; closing in any way discards the typed text.
RenameDialog* showRenameDialog(QWidget* screen, const SetlistSong& song);

}  // namespace velmora
