/*
 * Draws a minus or plus key from plain rectangles, with no font or image involved. The size is
 * fixed, so the shadow's shape is set once in the constructor and needs no resize handling. Only a
 * change of icon makes the cached look stale; other repaints reuse what renderKey() drew.
 */
#include "widgets/kit/ridi_button.h"

#include <QPainter>
#include <QPainterPath>

#include "widgets/kit/glow_effect.h"
#include "widgets/kit/kit_style.h"

namespace velmora {
namespace {

constexpr qreal kIconSize = 18;
// Bar proportions of a plain minus/plus sign in an 18-pixel icon box.
constexpr qreal kBarLength = 12;
constexpr qreal kBarThickness = 2;
// The icon size takes no part in the drawing; it only bounds the bar length at compile time.
static_assert(kBarLength <= kIconSize);

}  // namespace

RidiButton::RidiButton(Icon icon, QWidget* parent)
    : TapWidget(parent, TapMoment::press), m_icon(icon) {
    setFixedSize(kSide, kSide);
    // setGraphicsEffect() hands the effect to the widget, so no pointer is kept.
    auto* shadow = new GlowEffect(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, kSide, kSide), kit::kKeyRadius, kit::kKeyRadius);
    shadow->setShape(shape);
    shadow->setLayers({kit::smallDropShadow()});
    setGraphicsEffect(shadow);
}

void RidiButton::setIcon(Icon icon) {
    if (icon == m_icon) return;
    m_icon = icon;
    m_look.invalidate();
    update();
}

void RidiButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_look.paint(painter, QRectF(rect()), [this](QPainter& p) { renderKey(p); });
}

void RidiButton::renderKey(QPainter& painter) const {
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(kit::rgba(kit::kKeyBorder), 1));
    painter.setBrush(kit::rgba(kit::kKeyFace));
    painter.drawRoundedRect(box, kit::kKeyRadius, kit::kKeyRadius);

    const QPointF centre = QRectF(rect()).center();
    // Without a pen the bars keep their exact thickness; an outline would widen them.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::rgba(kit::kText));
    // With the centre at 17, the bar covers x 11 to 23 and y 16 to 18. Both icons share it, and
    // plus adds the upright one.
    painter.drawRect(QRectF(centre.x() - kBarLength / 2, centre.y() - kBarThickness / 2, kBarLength,
                            kBarThickness));
    if (m_icon == Icon::plus) {
        painter.drawRect(QRectF(centre.x() - kBarThickness / 2, centre.y() - kBarLength / 2,
                                kBarThickness, kBarLength));
    }
}

}  // namespace velmora
