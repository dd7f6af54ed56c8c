#pragma once

#include <functional>

#include "widgets/kit/bar_icon.h"
#include "widgets/kit/tap_widget.h"

namespace velmora {

// A 34-pixel square navigation key: raised with a light icon when enabled, flat and dim when
// not. The caller passes no handler for a disabled key, which then does nothing when clicked.
class RidiNavButton : public TapWidget {
    Q_OBJECT
  public:
    static constexpr int kSide = 34;

    RidiNavButton(BarIcon icon, bool enabled, std::function<void()> onTap = {},
                  QWidget* parent = nullptr);

    BarIcon icon() const { return m_icon; }

  protected:
    RidiNavButton(BarIcon icon, bool enabled, std::function<void()> onTap, int side,
                  QWidget* parent);
    void paintEvent(QPaintEvent* event) override;

  private:
    BarIcon m_icon;
};

}  // namespace velmora
