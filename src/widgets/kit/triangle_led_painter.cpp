/*
 * Draws the LED through a cache, so an unchanged look is not blurred again on each paint. paint
 * widens the box by the glow margin and asks the cache for that area; render fills the triangle
 * and, when lit, lays the blurred copy over it.
 */
#include "widgets/kit/triangle_led_painter.h"

#include <QPainter>
#include <QPainterPath>

#include "widgets/kit/gaussian_blur.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/soft_shadow.h"

namespace velmora {
namespace {

constexpr qreal kGlowSigma = 4;
constexpr qreal kGlowOpacity = 0.4;

QPainterPath triangle(qreal left, qreal top, qreal width, qreal height) {
    QPainterPath path;
    path.moveTo(left + width / 2, top);
    path.lineTo(left + width, top + height);
    path.lineTo(left, top + height);
    path.closeSubpath();
    return path;
}

}  // namespace

TriangleLedPainter::TriangleLedPainter(bool lit, QRgb onColor) : m_lit(lit), m_onColor(onColor) {}

void TriangleLedPainter::setInputs(bool lit, QRgb onColor) {
    if (lit == m_lit && onColor == m_onColor) return;
    m_lit = lit;
    m_onColor = onColor;
    // The cache is given just the area to paint, not the state or colour, so a change of either
    // has to discard the stored drawing here.
    m_cache.invalidate();
}

int TriangleLedPainter::glowMargin() {
    return GaussianBlur::extent(kGlowSigma);
}

void TriangleLedPainter::paint(QPainter& painter, const QRectF& box) {
    const qreal margin = glowMargin();
    const QRectF area = box.adjusted(-margin, -margin, margin, margin);
    m_cache.paint(painter, area,
                  [this, &box](QPainter& p) { render(p, box.width(), box.height()); });
}

void TriangleLedPainter::render(QPainter& painter, qreal width, qreal height) const {
    const qreal margin = glowMargin();
    // Drawing is relative to the widened area, not the caller's box, so the triangle starts one
    // margin in from the left and top. The unlit look keeps the same margin, and the triangle does
    // not shift when the LED switches.
    const QPainterPath shape = triangle(margin, margin, width, height);
    painter.fillPath(shape, kit::rgba(m_lit ? m_onColor : kit::kLedOff));
    if (m_lit) {
        SoftShadow::paint(
            painter, shape,
            GlowLayer{.color = kit::withOpacity(m_onColor, kGlowOpacity), .sigma = kGlowSigma});
    }
}

}  // namespace velmora
