#pragma once

#include "widgets/kit/look_cache.h"
#include "widgets/kit/look_transition.h"
#include "widgets/kit/tap_widget.h"

namespace velmora {

// A key with an off look and an on look chosen by its owner's input. Each look is rendered once
// into a cache; a change of input cross-fades the two cached looks over a short transition, so
// neither idle repaints nor animation frames render anything. UI thread.
class DualLookWidget : public TapWidget {
    Q_OBJECT
  public:
    DualLookWidget(bool on, int transitionMs, QWidget* parent = nullptr);

    // How often either look has been rendered (diagnostics and tests).
    int lookRenderCount() const;
    // 0 = showing the off look, 1 = the on look; in between while a transition runs.
    qreal lookProgress() const { return m_transition.progress(); }
    bool isTransitionRunning() const { return m_transition.isRunning(); }

  protected:
    // Paints the look of `on` in a frame of the widget's size.
    virtual void renderLook(QPainter& painter, bool on) = 0;
    // Called with every new progress so subclasses can follow it (glow strengths...).
    virtual void lookProgressChanged(qreal /*progress*/) {}

    bool isOn() const { return m_transition.target(); }
    void setOn(bool on) { m_transition.setTarget(on); }
    // The looks depend on something besides `on` that changed.
    void invalidateLooks();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    LookCache m_offLook;
    LookCache m_onLook;
    LookTransition m_transition;
};

}  // namespace velmora
