#pragma once

#include <QObject>
#include <QVariantAnimation>
#include <functional>

namespace velmora {

// The short animated change between a control's two looks when its owner hands it a new input.
// progress() runs from the current look toward 0 (off look) or 1 (on look); `onFrame` is called
// on every step so the owner can repaint. UI thread.
class LookTransition : public QObject {
    Q_OBJECT
  public:
    LookTransition(int durationMs, bool on, std::function<void()> onFrame,
                   QObject* parent = nullptr);

    // Starts a transition toward the look of `on`; nothing happens when that is already the target.
    void setTarget(bool on);
    bool target() const { return m_on; }
    qreal progress() const { return m_progress; }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

  private:
    QVariantAnimation m_animation;
    std::function<void()> m_onFrame;
    qreal m_progress;
    bool m_on;
    int m_durationMs;
};

}  // namespace velmora
