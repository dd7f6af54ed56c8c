#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "models/note.h"
#include "models/setlist_song.h"
#include "widgets/setlist/now_playing_display.h"

class QHBoxLayout;
class QScrollArea;

namespace velmora {

class SongCard;

// What the setlist bar shows.
struct SetlistBarInputs {
    std::vector<SetlistSong> songs;
    std::optional<std::string> activeSongId;
    // Position of a song armed to come in on the next bar line: the now-playing display shows
    // it, blinking.
    std::optional<int> armedIndex;
    bool editMode = false;
    std::vector<Note> notes;  // the key catalogue, for key names
    // Where the active song's map is playing; none for a song without one or while stopped.
    // Shown while the now-playing display shows the active song (not a song armed to come in).
    std::optional<SectionPosition> sectionPosition;
    bool operator==(const SetlistBarInputs&) const = default;
};

// The strip along the bottom of the main screen: a header (status lamp, "SETLIST", the
// now-playing display, previous/next, add, edit switch) over a horizontally scrolling row of song
// cards. A pure view: it keeps nothing but its latest inputs, and every action is a signal whose
// receiver rebuilds the bar with setInputs; rebuilding from inside a slot is safe. Songs are
// named by their position in the inputs' list, which tells apart songs that share an id (stored
// data may hold such). The bar never takes the keyboard focus. The strip keeps the active song's
// card whole in view, moving no further than that takes: after each recall (however late the bar
// is shown or laid out) and after the bar is resized, until the musician scrolls it by hand. A new
// section position alone (one a bar) repaints only the now-playing display. UI thread only.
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

  signals:
    void editToggled();
    void songChosen(int position);  // a card clicked outside edit mode
    void storeRequested(int position);
    void removeRequested(int position);
    // Only while the song the dialog was opened for is still at `position`; `sections` is the
    // song's map as the dialog leaves it (unchanged when the musician did not touch it).
    void renameRequested(int position, const QString& newName,
                         const std::vector<velmora::SongSection>& sections, bool spokenGuide);
    // Only while the song the dialog was opened for is still at `position`.
    void midiOutRequested(int position, const std::vector<velmora::MidiOutMessage>& messages);
    void addRequested();
    void previousRequested();
    void nextRequested();
    // Take the song out at `from` and insert it at `to` of the shortened list.
    void moveRequested(int from, int to);
    // Edit mode's EXPORTAR, IMPORTAR and HISTÓRICO.
    void exportRequested();
    void importRequested();
    void historyRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* dialogScreen() const;
    void askNewName(int position, const SetlistSong& song);
    void rebuild();
    void replaceHeader();
    QWidget* buildHeader(int active);
    // The section the now-playing display shows: the active song's, unless it shows an armed one.
    std::optional<SectionPosition> shownSection() const;
    QWidget* buildStrip();
    QWidget* buildEntry(int position, QWidget* parent);
    void revealActiveCard();

    SetlistBarInputs m_inputs;
    QPointer<QWidget> m_dialogScreen;
    QWidget* m_header = nullptr;
    QPointer<NowPlayingDisplay> m_nowPlaying;
    QScrollArea* m_scroll;
    // The strip's cards in song order, for a highlight that moves without a rebuild.
    std::vector<QPointer<SongCard>> m_cards;
    // Whether the strip follows the active card; a scroll by hand stops that until the next
    // recall or resize. Geometry arrives late (before the bar is shown, or as it is laid out), so
    // the strip follows each change of its scroll range too.
    bool m_followActive = true;
};

}  // namespace velmora
