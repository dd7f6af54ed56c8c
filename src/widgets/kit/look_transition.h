#pragma once

#include <QObject>
#include <QVariantAnimation>

namespace velmora {

// The short animated change between a control's two looks when its owner hands it a new input.
// progress() runs from the current look toward 0 (off look) or 1 (on look); every step is
// reported by progressChanged() so the owner can repaint. UI thread.
class LookTransition : public QObject {
    Q_OBJECT
  public:
    LookTransition(int durationMs, bool on, QObject* parent = nullptr);

    // Starts a transition toward the look of `on`; nothing happens when that is already the target.
    void setTarget(bool on);
    bool target() const { return m_on; }
    qreal progress() const { return m_progress; }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

  signals:
    void progressChanged(qreal progress);

  private:
    QVariantAnimation m_animation;
    qreal m_progress;
    bool m_on;
    int m_durationMs;
};

}  // namespace velmora
