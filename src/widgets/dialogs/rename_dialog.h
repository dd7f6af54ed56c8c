#pragma once

#include <functional>
#include <string>

#include "models/setlist_song.h"
#include "widgets/dialogs/name_entry_box.h"

namespace velmora {

class ModalOverlay;

// Renames one setlist song: "RENOMEAR" and a field holding its current name. A confirmed name
// (trimmed, not blank) goes to onRename, then onClose runs; "Cancelar" runs onClose alone.
class RenameDialog : public NameEntryBox {
    Q_OBJECT
  public:
    using RenameHandler = std::function<void(const SetlistSong& song, const std::string& name)>;

    RenameDialog(SetlistSong song, RenameHandler onRename, std::function<void()> onClose,
                 QWidget* parent = nullptr);

  protected:
    void nameConfirmed(const QString& name) override;
    void cancelled() override;

  private:
    SetlistSong m_song;
    RenameHandler m_onRename;
    std::function<void()> m_onClose;
};

// Opens the rename dialog for `song` over `screen`, with the name field focused. A click outside
// the box or Escape closes it without renaming; closing in any way discards the typed text.
ModalOverlay* showRenameDialog(QWidget* screen, const SetlistSong& song,
                               RenameDialog::RenameHandler onRename);

}  // namespace velmora
