#pragma once

#include <QRgb>

#include "widgets/kit/look_cache.h"

class QPainter;
class QRectF;

namespace velmora {

// The knob face: a grey track over 270 degrees, a coloured value arc from its start, a shaded
// body and a pointer. Cached: drawn again only when the value, the colour, the box size or the
// pixel ratio changes. UI thread.
class RidiKnobPainter {
  public:
    // `value` 0..1 (drawn clamped to that range).
    RidiKnobPainter(double value, QRgb color);

    void setInputs(double value, QRgb color);
    double value() const { return m_value; }
    QRgb color() const { return m_color; }

    void paint(QPainter& painter, const QRectF& box);

    // Below or at this value no value arc is drawn (a dot would read as a setting).
    static constexpr double kArcThreshold = 0.01;
    // How often the face has been drawn (diagnostics and tests).
    int renderCount() const { return m_cache.renderCount(); }

  private:
    void render(QPainter& painter, qreal width, qreal height) const;

    double m_value;
    QRgb m_color;
    LookCache m_cache;
};

}  // namespace velmora
