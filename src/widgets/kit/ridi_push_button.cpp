/*
 * Supplies the released and pressed pictures of a square key to its base class, which holds the
 * on/off state and is given the transition time. The key keeps its exact, possibly fractional size
 * for drawing, while the widget itself takes whole pixels.
 */
#include "widgets/kit/ridi_push_button.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "widgets/kit/kit_style.h"

namespace velmora {
namespace {

constexpr QRgb kCapBorderReleased = kit::kRaisedBorder;
constexpr QRgb kCapBorderPressed = kit::kRaisedEdge;
constexpr qreal kCapInset = 2;
constexpr qreal kCapRadius = 3;

}  // namespace

RidiPushButton::RidiPushButton(bool active, qreal size, QWidget* parent)
    : DualLookWidget(active, kTransitionMs, parent), m_size(size) {
    // Rounding up keeps a fractional key inside its widget: 26.5 gives a 27-pixel widget.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
}

void RidiPushButton::setKeySize(qreal size) {
    if (size == m_size) return;
    m_size = size;
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    // Needed even when the widget keeps its size: going from 26.2 to 26.8 leaves the side at 27,
    // yet both looks are drawn from `m_size`.
    invalidateLooks();
}

void RidiPushButton::renderLook(QPainter& painter, bool on) {
    const QRectF well = QRectF(0, 0, m_size, m_size).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(kit::rgba(kit::kKeyBorder), 1));
    painter.setBrush(kit::rgba(kit::kKeyWell));
    painter.drawRoundedRect(well, kit::kKeyRadius, kit::kKeyRadius);

    const QRectF cap =
        QRectF(0, 0, m_size, m_size).adjusted(kCapInset, kCapInset, -kCapInset, -kCapInset);
    if (!on) {
        QPainterPath capShape;
        capShape.addRoundedRect(cap, kCapRadius, kCapRadius);
        // The clip stops the cap's shadow from spilling out of the well; restoring lifts it before
        // the cap is drawn.
        painter.save();
        painter.setClipRect(well);
        SoftShadow::paint(painter, capShape, kit::smallDropShadow());
        painter.restore();
    }
    painter.setBrush(kit::rgba(on ? kit::kKeyFacePressed : kit::kKeyFace));
    painter.setPen(QPen(kit::rgba(on ? kCapBorderPressed : kCapBorderReleased), 1));
    painter.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), kCapRadius, kCapRadius);
}

}  // namespace velmora
