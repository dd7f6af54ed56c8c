#pragma once

#include <string>
#include <vector>

#include "models/app_config.h"
#include "models/note.h"
#include "models/song_section.h"
#include "widgets/dialogs/midi_out_rows.h"
#include "widgets/dialogs/name_entry_box.h"

class QPushButton;

namespace velmora {

class MapEditor;

// Names the current settings as a new setlist song: "SALVAR MUSICA", an empty name field that
// takes the typing as the dialog opens, three summary lines of `config` (tempo and metre; accent
// and output channels; key, "—" without one), and the MIDI messages the song will send; "MAPA"
// opens the song's map beside them (the config's sections to start with; none: a plain song).
// A confirmed name (trimmed, not blank) is reported with the messages and the map's sections by
// saveChosen() and
// "Cancelar" by cancelChosen(); the box never closes itself: its owner shows it in a ModalOverlay
// and dismisses that after either report. A click outside or Escape closes the overlay silently.
class SaveSongModal : public NameEntryBox {
    Q_OBJECT
  public:
    SaveSongModal(const AppConfig& config, const std::vector<Note>& notes,
                  QWidget* parent = nullptr);

  signals:
    void saveChosen(const std::string& name, const std::vector<velmora::MidiOutMessage>& messages,
                    const std::vector<velmora::SongSection>& sections, bool spokenGuide);
    void cancelChosen();

  public:
    MidiOutRows* midiOutRows() const { return m_midiOut; }
    MapEditor* mapEditor() const { return m_map; }
    QPushButton* mapToggle() const { return m_mapToggle; }

  protected:
    void nameConfirmed(const QString& name) override;
    void cancelled() override;

  private:
    MidiOutRows* m_midiOut;
    MapEditor* m_map;
    QPushButton* m_mapToggle;
};

}  // namespace velmora
