#pragma once

#include "widgets/kit/dual_look_widget.h"

namespace velmora {

class GlowEffect;

// Start/stop key with a lamp: "START" while stopped, a red lit face with "STOP" while running.
// It never changes `running` itself: a tap is only reported, and the look follows the next
// input, cross-fading over 80 ms. Fills the box its owner gives it. UI thread.
class RidiStartStopButton : public DualLookWidget {
    Q_OBJECT
  public:
    explicit RidiStartStopButton(bool running, QWidget* parent = nullptr);

    void setRunning(bool running) { setOn(running); }
    bool running() const { return isOn(); }

    static constexpr int kTransitionMs = 80;

  protected:
    void renderLook(QPainter& painter, bool on) override;
    void lookProgressChanged(qreal progress) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    GlowEffect* m_glow;
};

}  // namespace velmora
