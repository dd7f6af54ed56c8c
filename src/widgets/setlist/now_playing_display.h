#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

#include "models/setlist_song.h"

namespace velmora {

class StatusLamp;

// Where a song with a map is: the section playing and its bar.
struct SectionPosition {
    QString name;  // as stored; shown in capitals; empty: an unnamed section
    int bar = 1;   // from 1
    int bars = 1;
    bool operator==(const SectionPosition&) const = default;
};

// The active song in one dark strip: a lit red lamp, the name in capitals (cut with an
// ellipsis, taking the free width), then the section being played when there is one
// ("REFRÃO 2 · 3/8": its name in capitals, cut before the song's name is; bar/bars), tempo, key,
// metre and "position/count", each fainter than the one before. A song armed to come in on the next
// bar line blinks, its lamp amber.
class NowPlayingDisplay : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 28;

    // position is 1-based; count is the number of songs in the setlist.
    NowPlayingDisplay(const SetlistSong& song, QString keyName, int position, int count,
                      QWidget* parent = nullptr);

    // The texts in display order, the name uncut: name, the section (only with one), tempo, key,
    // metre, position.
    QStringList texts() const;
    // None: no section shown (a song without a map, or stopped).
    void setSection(std::optional<SectionPosition> section);
    void setArmed(bool armed);
    bool armed() const { return m_blink.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct ShownSection {
        QString name;  // in capitals
        QString bars;  // "3/8"
        bool operator==(const ShownSection&) const = default;
    };

    QString m_name;
    std::optional<ShownSection> m_section;
    QStringList m_details;  // tempo, key, metre, position
    StatusLamp* m_lamp;
    QTimer m_blink;
    bool m_dimmed = false;
};

}  // namespace velmora
