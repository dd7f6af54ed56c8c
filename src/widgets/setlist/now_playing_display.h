#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "models/setlist_song.h"

namespace velmora {

class StatusLamp;

// The active song in one dark strip: a lit red lamp, the name in capitals (cut with an
// ellipsis, taking the free width), then tempo, key, metre and "position/count", each fainter
// than the one before. A song armed to come in on the next bar line blinks, its lamp amber.
class NowPlayingDisplay : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 28;

    // position is 1-based; count is the number of songs in the setlist.
    NowPlayingDisplay(const SetlistSong& song, QString keyName, int position, int count,
                      QWidget* parent = nullptr);

    // The texts in display order, the name uncut: name, tempo, key, metre, position.
    QStringList texts() const { return m_texts; }
    void setArmed(bool armed);
    bool armed() const { return m_blink.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QStringList m_texts;
    StatusLamp* m_lamp;
    QTimer m_blink;
    bool m_dimmed = false;
};

}  // namespace velmora
