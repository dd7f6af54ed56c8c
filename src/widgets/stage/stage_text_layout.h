#pragma once

#include <QFont>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>
#include <vector>

namespace velmora {

// Where the stage view puts its texts at one widget size, top to bottom: the song's name; for a
// song with a map, the section playing, large, with "PRÓXIMA SEÇÃO" and the next section smaller
// at the right of the same row; the tempo's digits with "BPM" on their baseline and the metre
// above the key at the right; a full-width band left for the beat lamps; "PRÓXIMA" and the next
// song's name. Each row's share of the height sets its type size, then a row that is too wide
// shrinks to the width: the tempo row as a whole, a name down to half its size before it is cut
// with an ellipsis. Without section texts the section row is left out and the others keep their
// shares. Every text's rect holds its whole advance and line height, and no two rects meet.
// UI thread (fonts).
class StageTextLayout {
  public:
    enum class Role {
        name,
        tempo,
        tempoUnit,
        metre,
        key,
        nextCaption,
        nextName,
        section,
        nextSectionCaption,
        nextSection
    };

    struct Item {
        Role role;
        QString text;  // as drawn: a long name may end in an ellipsis
        QFont font;
        QPoint origin;  // where the text starts on its baseline
        // The line box (the text's advance wide, its line height tall) and the ink, should
        // a small accented capital reach above the line.
        QRect rect;
        QRgb colour;
    };

    struct Texts {
        QString name;         // as shown (capitals); empty leaves the name line blank
        QString tempo;        // digits
        QString metre;        // "4/4", "12/8"
        QString key;          // "C#"; empty when the song has none
        QString nextName;     // as shown; empty when no song follows
        QString section;      // as shown; empty without a map, or in an unnamed section
        QString nextSection;  // as shown; empty on the last section or an unnamed next one
        bool operator==(const Texts&) const = default;
    };

    // The page every text is drawn on, and the colour of each kind of text on it.
    static QRgb pageColour();
    static QRgb colourOf(Role role, bool keyAbsent = false);

    StageTextLayout() = default;
    StageTextLayout(QSize size, const Texts& texts);

    const std::vector<Item>& items() const { return m_items; }
    // The beat lamps' band, the widget's full width.
    QRect lampBand() const { return m_lampBand; }
    // Room left free at the left and right of the texts and lamps.
    int sideMargin() const { return m_sideMargin; }

  private:
    void placeName(const QRect& row, const QString& name);
    void placeTempo(const QRect& row, const Texts& texts);
    void placeNext(const QRect& row, const QString& nextName);
    void placeSection(const QRect& row, const Texts& texts);
    void add(Role role, const QString& text, const QFont& font, QPointF topLeft,
             bool keyAbsent = false);

    std::vector<Item> m_items;
    QRect m_lampBand;
    int m_sideMargin = 0;
};

}  // namespace velmora
