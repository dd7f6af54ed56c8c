#pragma once

#include "widgets/kit/look_cache.h"
#include "widgets/kit/tap_widget.h"

namespace velmora {

// Square 34 x 34 raised key with a symbol; every tap is reported. No pressed look and no
// repeat while held. UI thread.
class RidiButton : public TapWidget {
    Q_OBJECT
  public:
    enum class Icon { minus, plus };

    explicit RidiButton(Icon icon, QWidget* parent = nullptr);

    void setIcon(Icon icon);
    Icon icon() const { return m_icon; }

    static constexpr int kSide = 34;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void renderKey(QPainter& painter) const;

    Icon m_icon;
    LookCache m_look;
};

}  // namespace velmora
