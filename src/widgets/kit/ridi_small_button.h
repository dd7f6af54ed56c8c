#pragma once

#include <QColor>

#include "widgets/kit/bar_icon.h"
#include "widgets/kit/tap_widget.h"

namespace velmora {

// A small square key with a coloured icon. Lit (`active`): border and glow in the icon colour;
// unlit: neutral border, no glow. `side` is the square's side in pixels.
class RidiSmallButton : public TapWidget {
    Q_OBJECT
  public:
    RidiSmallButton(BarIcon icon, QColor color, bool active, int side, QWidget* parent = nullptr);

    BarIcon icon() const { return m_icon; }
    QColor color() const { return m_color; }
    bool isActive() const { return m_active; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    BarIcon m_icon;
    QColor m_color;
    bool m_active;
};

}  // namespace velmora
