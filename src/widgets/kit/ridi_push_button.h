#pragma once

#include "widgets/kit/dual_look_widget.h"

namespace velmora {

// Small square key in a dark well showing an on/off state: a raised cap when released, a
// lighter sunken cap when `active`. A tap anywhere on the square is reported; the look
// follows only the next input, changing over 60 ms. UI thread.
class RidiPushButton : public DualLookWidget {
    Q_OBJECT
  public:
    // `size`: side of the square in logical pixels.
    explicit RidiPushButton(bool active, qreal size = kDefaultSize, QWidget* parent = nullptr);

    void setActive(bool active) { setOn(active); }
    bool active() const { return isOn(); }
    void setKeySize(qreal size);
    qreal keySize() const { return m_size; }

    static constexpr qreal kDefaultSize = 26;
    static constexpr int kTransitionMs = 60;

  protected:
    void renderLook(QPainter& painter, bool on) override;

  private:
    qreal m_size;
};

}  // namespace velmora
