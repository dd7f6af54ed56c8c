#pragma once

#include <QPointF>
#include <QRgb>
#include <QString>
#include <QWidget>

#include "widgets/kit/look_cache.h"
#include "widgets/kit/ridi_knob_painter.h"

namespace velmora {

// Rotary knob in a centred column: caption, 44 x 44 face, and the value as a whole percentage.
// A vertical drag on the face reports value - dy / 100 (clamped to 0..1) by turned() on every
// update, even when the clamp leaves it unchanged; each update starts from the value the owner
// last set, so the owner must set the value it accepted. Taps, horizontal drags and the wheel do
// nothing. UI thread.
class RidiKnob : public QWidget {
    Q_OBJECT
  public:
    // `value` 0..1; `color` of the value arc.
    RidiKnob(const QString& label, double value, QRgb color, QWidget* parent = nullptr);

    void setInputs(const QString& label, double value, QRgb color);
    void setValue(double value) { setInputs(m_label, value, m_painter.color()); }
    double value() const { return m_value; }

    // The readout: value x 100 to the nearest integer, halves away from zero.
    static QString readoutText(double value);
    // The face's square within the widget, which takes the drags.
    QRect faceRect() const;
    const RidiKnobPainter& facePainter() const { return m_painter; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kFaceSide = 44;
    // Pixels of vertical travel for the whole range.
    static constexpr double kTravel = 100;

  signals:
    void turned(double value);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    enum class Gesture { none, pending, vertical, ignored };

    void renderTexts(QPainter& painter);

    QString m_label;
    double m_value;
    RidiKnobPainter m_painter;
    LookCache m_texts;
    Gesture m_gesture = Gesture::none;
    QPointF m_pressPos;
    qreal m_lastY = 0;
};

}  // namespace velmora
