#pragma once

#include <string>
#include <vector>

#include "models/app_config.h"
#include "models/note.h"
#include "widgets/dialogs/midi_out_rows.h"
#include "widgets/dialogs/name_entry_box.h"

namespace velmora {

// Names the current settings as a new setlist song: "SALVAR MUSICA", an empty name field that
// takes the typing as the dialog opens, three summary lines of `config` (tempo and metre; accent
// and output channels; key, "—" without one), and the MIDI messages the song will send. A
// confirmed name (trimmed, not blank) is reported with the messages by saveChosen() and
// "Cancelar" by cancelChosen(); the box never closes itself: its owner shows it in a ModalOverlay
// and dismisses that after either report. A click outside or Escape closes the overlay silently.
class SaveSongModal : public NameEntryBox {
    Q_OBJECT
  public:
    SaveSongModal(const AppConfig& config, const std::vector<Note>& notes,
                  QWidget* parent = nullptr);

  signals:
    void saveChosen(const std::string& name, const std::vector<MidiOutMessage>& messages);
    void cancelChosen();

  public:
    MidiOutRows* midiOutRows() const { return m_midiOut; }

  protected:
    void nameConfirmed(const QString& name) override;
    void cancelled() override;

  private:
    MidiOutRows* m_midiOut;
};

}  // namespace velmora
