#pragma once

#include <QString>

#include "widgets/kit/tap_widget.h"

namespace velmora {

// One song in the setlist strip: its name over its summary, each on one line and cut with an
// ellipsis. A song with a map shows how long the map lasts ("3:42") at the right of the summary
// line, whole: the summary gives way to it. The active song's card is highlighted, the others
// dimmed. At most 220 x 72; narrower when its texts are short. With nothing connected to tapped()
// (edit mode) a click does nothing.
class SongCard : public TapWidget {
    Q_OBJECT
  public:
    static constexpr int kMaxWidth = 220;
    static constexpr int kHeight = 72;

    // `length`: the map's length as shown; empty for a song without a map.
    SongCard(QString name, QString summary, QString length, bool active, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    QString summary() const { return m_summary; }
    QString length() const { return m_length; }
    bool isActive() const { return m_active; }
    // The highlight follows the active song without building the card again.
    void setActive(bool active);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void showGlow();

    QString m_name;
    QString m_summary;
    QString m_length;
    bool m_active;
};

}  // namespace velmora
