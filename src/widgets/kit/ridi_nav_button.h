#pragma once

#include "widgets/kit/bar_icon.h"
#include "widgets/kit/tap_widget.h"

namespace velmora {

// A 34-pixel square navigation key: raised with a light icon when enabled, flat and dim when
// not. The owner connects nothing to a disabled key, which then does nothing when clicked.
class RidiNavButton : public TapWidget {
    Q_OBJECT
  public:
    static constexpr int kSide = 34;

    RidiNavButton(BarIcon icon, bool enabled, QWidget* parent = nullptr);

    BarIcon icon() const { return m_icon; }

  protected:
    RidiNavButton(BarIcon icon, bool enabled, int side, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;

  private:
    BarIcon m_icon;
};

}  // namespace velmora
