#pragma once

#include <string>

#include "models/setlist_song.h"
#include "widgets/dialogs/name_entry_box.h"

namespace velmora {

// Renames one setlist song: "RENOMEAR" and a field holding its current name. A confirmed name
// (trimmed, not blank) is reported by renameChosen(), then closeChosen() follows; "Cancelar"
// reports closeChosen() alone.
class RenameDialog : public NameEntryBox {
    Q_OBJECT
  public:
    explicit RenameDialog(SetlistSong song, QWidget* parent = nullptr);

  signals:
    void renameChosen(const SetlistSong& song, const std::string& name);
    void closeChosen();

  protected:
    void nameConfirmed(const QString& name) override;
    void cancelled() override;

  private:
    SetlistSong m_song;
};

// Opens the rename dialog for `song` over `screen`, with the name field focused, and returns it;
// it closes itself after either report. A click outside the box or Escape closes it without
// renaming; closing in any way discards the typed text.
RenameDialog* showRenameDialog(QWidget* screen, const SetlistSong& song);

}  // namespace velmora
