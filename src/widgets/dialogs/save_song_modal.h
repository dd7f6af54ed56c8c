#pragma once

#include <functional>
#include <string>
#include <vector>

#include "models/app_config.h"
#include "models/note.h"
#include "widgets/dialogs/name_entry_box.h"

namespace velmora {

// Names the current settings as a new setlist song: "SALVAR MUSICA", an empty name field that
// waits to be clicked, and three summary lines of `config` (tempo and metre; accent and output
// channels; key, "—" without one). A confirmed name (trimmed, not blank) goes to onSave and
// "Cancelar" calls onCancel; the box never closes itself: its owner shows it in a ModalOverlay
// and dismisses that after either report. A click outside or Escape closes the overlay silently.
class SaveSongModal : public NameEntryBox {
    Q_OBJECT
  public:
    SaveSongModal(const AppConfig& config, const std::vector<Note>& notes,
                  std::function<void(const std::string& name)> onSave,
                  std::function<void()> onCancel, QWidget* parent = nullptr);

  protected:
    void nameConfirmed(const QString& name) override;
    void cancelled() override;

  private:
    std::function<void(const std::string&)> m_onSave;
    std::function<void()> m_onCancel;
};

}  // namespace velmora
