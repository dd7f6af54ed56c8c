#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/app_config.h"
#include "widgets/stage/stage_text_layout.h"

namespace velmora {

class StageBeatLamps;

// What a band leader reads from a few metres away, in large type on the page colour: the song's
// name in capitals, its tempo, metre and key, the beats of the bar as large lamps, and the next
// song's name under "PRÓXIMA"; for a song with a map, the section playing under the song's name
// and the next one smaller beside it, after "PRÓXIMA SEÇÃO". Type sizes follow the widget's size; a
// long name shrinks, and is cut with an ellipsis only once it would be too small to read. With the
// flash on, each new first beat lights the lamps' band across the full width for a moment. A view
// only: it never takes keyboard focus, a new beat repaints only the lamps it changes, and inputs
// that change nothing repaint nothing. UI thread.
class StageView : public QWidget {
    Q_OBJECT
  public:
    struct Inputs {
        QString songName;            // as stored; shown in capitals; empty: no song
        std::int64_t bpm = 0;        // as AppConfig holds it
        QString metre;               // "4/4", "6/8", "12/8"
        QString key;                 // key name ("C#"); empty: the song has no key
        QString nextSongName;        // empty on the last song, or with no setlist
        QString sectionName;         // as stored; shown in capitals; empty: no map (or unnamed)
        QString nextSectionName;     // empty on the last section, or without a map
        int beats = 4;               // lamps, one per click of the bar (1..kMaxBeatsPerBar)
        unsigned groupStarts = 0;    // bit b set: beat b opens a group after the first
        std::optional<int> litBeat;  // the beat being heard, 0-based; unlit while stopped
        bool accent = false;         // the first beat is accented: its lamp lights green
        bool running = false;        // lamps light only while running
        bool flash = false;          // flash the lamps' band on each new first beat
        bool operator==(const Inputs&) const = default;

        // Tempo, metre, lamps, groups and accent as `config` plays them; the rest left empty.
        static Inputs fromConfig(const AppConfig& config);
    };

    explicit StageView(QWidget* parent = nullptr);
    explicit StageView(const Inputs& inputs, QWidget* parent = nullptr);

    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return m_inputs; }

    // The texts as drawn at the current size (for tests and diagnostics).
    const std::vector<StageTextLayout::Item>& texts() const { return m_layout.items(); }
    // The lamps' band across the full width, and a lamp's disc, in this widget's coordinates.
    QRect lampBand() const;
    QRect lampRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    StageTextLayout::Texts shownTexts() const;
    void relayout();
    void updateLamps();

    Inputs m_inputs;
    StageTextLayout m_layout;
    StageBeatLamps* m_lamps;
};

}  // namespace velmora
