#pragma once

#include <QColor>
#include <QWidget>

namespace velmora {

// A desk-style vertical fader: 0 at the bottom, 100 at the top, continuous. The cap is the
// kit's fader cap; the track below it is lit in `litColor` at 60 %, the track above it is dark.
// A press on the track or the cap moves the cap under the pointer, and so does every drag step;
// each of them reports the new position (0..100, unrounded) by moved(). The fader shows the
// position its owner sets, not the one it reported. Never takes the keyboard focus; the wheel
// does nothing. UI thread.
class VerticalFader : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kMaximum = 100.0;

    VerticalFader(double position, QColor litColor, QWidget* parent = nullptr);

    void setPosition(double position);
    double position() const { return m_position; }

    // The user moved the cap to `position` (clamped to 0..100): reports it.
    void moveTo(double position);
    // The position a pointer at height y (widget coordinates) stands for.
    double positionAt(qreal y) const;
    // Where the cap's centre is drawn for the shown position.
    QPointF capCentre() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void moved(double position);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    qreal trackTop() const;
    qreal trackBottom() const;

    double m_position;
    QColor m_litColor;
    bool m_dragging = false;
};

}  // namespace velmora
