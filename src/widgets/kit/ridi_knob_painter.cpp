/*
 * Paints the knob's face: a grey track arc, a coloured value arc over it, a shaded round body and
 * a pointer. paint goes through m_cache, and setInputs invalidates that cache only when the value
 * or colour really changes. The value arc and the pointer use the same start angle and sweep, so
 * the pointer lines up with the arc's end.
 */
#include "widgets/kit/ridi_knob_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "widgets/kit/kit_style.h"

namespace velmora {
namespace {

// Angles are clockwise on screen from the positive x axis, in radians.
constexpr double kStartAngle = 3 * std::numbers::pi / 4;
// From 135 degrees at the lower left, 270 degrees clockwise to the lower right, leaving a
// quarter-turn gap at the bottom.
constexpr double kSweep = 3 * std::numbers::pi / 2;
constexpr double kDegreesPerRadian = 180 / std::numbers::pi;
constexpr qreal kArcInset = 4;
constexpr qreal kBodyInset = 5;
constexpr qreal kArcWidth = 3;
constexpr qreal kRimWidth = 0.5;
constexpr qreal kPointerWidth = 2;
constexpr qreal kPointerFrom = 0.3;
constexpr qreal kPointerTo = 0.85;
constexpr qreal kHighlightShift = 0.3;
constexpr qreal kGradientRadius = 2.4;
constexpr QRgb kTrack = kit::kFrameBorder;
constexpr QRgb kBodyLight = kit::kRaisedLight;
constexpr QRgb kBodyMid = kit::kRaisedMid;
constexpr QRgb kBodyDark = kit::kRaisedDark;
constexpr QRgb kRim = kit::kKeyBorder;

// Qt's arcs run counter-clockwise in degrees; ours run clockwise in radians.
QPainterPath arc(const QPointF& centre, qreal radius, double start, double sweep) {
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    // Moving to the start first keeps arcTo from joining the arc to the path's origin with a line.
    // The minus signs turn clockwise angles into Qt's counter-clockwise ones.
    path.arcMoveTo(box, -start * kDegreesPerRadian);
    path.arcTo(box, -start * kDegreesPerRadian, -sweep * kDegreesPerRadian);
    return path;
}

}  // namespace

RidiKnobPainter::RidiKnobPainter(double value, QRgb color) : m_value(value), m_color(color) {}

void RidiKnobPainter::setInputs(double value, QRgb color) {
    if (value == m_value && color == m_color) return;
    m_value = value;
    m_color = color;
    m_cache.invalidate();
}

void RidiKnobPainter::paint(QPainter& painter, const QRectF& box) {
    m_cache.paint(painter, box,
                  [this, &box](QPainter& p) { render(p, box.width(), box.height()); });
}

void RidiKnobPainter::render(QPainter& painter, qreal width, qreal height) const {
    // A non-finite value is drawn as 0, matching the readout of RidiKnob.
    const double value = std::isfinite(m_value) ? std::clamp(m_value, 0.0, 1.0) : 0.0;
    const QPointF centre(width / 2, height / 2);
    // For a 44-pixel face the arc radius is 22 - 4 = 18 and the body radius 13. The 3-pixel arc
    // then spans 16.5 to 19.5, clear of both the body and the face's edge.
    const qreal arcRadius = width / 2 - kArcInset;
    const qreal bodyRadius = arcRadius - kBodyInset;

    painter.setBrush(Qt::NoBrush);
    QPen arcPen(kit::rgba(kTrack), kArcWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arcPen);
    painter.drawPath(arc(centre, arcRadius, kStartAngle, kSweep));
    // Round caps would make even a tiny arc show as a dot, so values up to the threshold leave the
    // track bare.
    if (m_value > kArcThreshold) {
        arcPen.setColor(kit::rgba(m_color));
        painter.setPen(arcPen);
        painter.drawPath(arc(centre, arcRadius, kStartAngle, value * kSweep));
    }

    QRadialGradient shade(
        centre - QPointF(kHighlightShift * bodyRadius, kHighlightShift * bodyRadius),
        kGradientRadius * bodyRadius);
    shade.setColorAt(0, kit::rgba(kBodyLight));
    shade.setColorAt(0.5, kit::rgba(kBodyMid));
    shade.setColorAt(1, kit::rgba(kBodyDark));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawEllipse(centre, bodyRadius, bodyRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kit::rgba(kRim), kRimWidth));
    painter.drawEllipse(centre, bodyRadius, bodyRadius);

    const double angle = kStartAngle + value * kSweep;
    // With y growing downward, cosine and sine give clockwise angles directly: value 0.5 is 135 +
    // 135 = 270 degrees, direction (0, -1), straight up.
    const QPointF direction(std::cos(angle), std::sin(angle));
    painter.setPen(QPen(kit::rgba(kit::kBrightText), kPointerWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + direction * (kPointerFrom * bodyRadius),
                     centre + direction * (kPointerTo * bodyRadius));
}

}  // namespace velmora
