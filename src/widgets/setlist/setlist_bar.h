#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/note.h"
#include "models/setlist_song.h"

class QHBoxLayout;
class QScrollArea;

namespace velmora {

// What the setlist bar shows and whom it tells. Positions are indexes into `songs`.
struct SetlistBarInputs {
    std::vector<SetlistSong> songs;
    std::optional<std::string> activeSongId;
    bool editMode = false;
    std::vector<Note> notes;  // the key catalogue, for key names

    std::function<void()> onToggleEdit;
    std::function<void(const SetlistSong& song)> onSelect;  // a card clicked outside edit mode
    // Store and remove also name the card's position, so that the owner can tell apart songs
    // that share an id (stored data may hold such).
    std::function<void(const SetlistSong& song, int position)> onUpdate;
    std::function<void(const SetlistSong& song, int position)> onDelete;
    std::function<void(const SetlistSong& song, const std::string& newName)> onRename;
    std::function<void()> onAdd;
    std::function<void()> onPrev;
    std::function<void()> onNext;
    // Take the song out at `from` and insert it at `to` of the shortened list.
    std::function<void(int from, int to)> onReorder;
};

// The strip along the bottom of the main screen: a header (status lamp, "SETLIST", the
// now-playing display, previous/next, add, edit switch) over a horizontally scrolling row of song
// cards. A pure view: it keeps nothing but its latest inputs, and every action goes to a
// callback whose owner rebuilds the bar with setInputs. Rebuilding from inside a callback is
// safe. The bar never takes the keyboard focus. UI thread only.
class SetlistBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kStripHeight = 80;

    explicit SetlistBar(SetlistBarInputs inputs, QWidget* parent = nullptr);

    void setInputs(SetlistBarInputs inputs);
    const SetlistBarInputs& inputs() const { return m_inputs; }

    // The screen the rename dialog covers; it gets the keyboard focus back when the dialog
    // closes, so it should be the stage keys' focus holder. Unset, it is the nearest ancestor
    // that takes the focus, else the bar's window.
    void setDialogScreen(QWidget* screen) { m_dialogScreen = screen; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* dialogScreen() const;
    void rebuild();
    QWidget* buildHeader(int active);
    QWidget* buildStrip();
    QWidget* buildEntry(int position, QWidget* parent);

    SetlistBarInputs m_inputs;
    QPointer<QWidget> m_dialogScreen;
    QWidget* m_header = nullptr;
    QScrollArea* m_scroll;
};

}  // namespace velmora
