#pragma once

#include "widgets/kit/ridi_nav_button.h"

namespace velmora {

// The 20-pixel variant of the navigation key, for the move arrows beside a song card.
class MiniArrowButton : public RidiNavButton {
    Q_OBJECT
  public:
    static constexpr int kSide = 20;

    MiniArrowButton(BarIcon icon, bool enabled, QWidget* parent = nullptr);
};

}  // namespace velmora
