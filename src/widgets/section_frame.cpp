/*
 * Paints a filled, rounded frame with a thin border behind whatever a subclass or child widgets
 * put on top.
 */
#include "widgets/section_frame.h"
#include "widgets/kit/kit_style.h"

#include <QPainter>

namespace velmora {
namespace {
constexpr QRgb kFill = 0xFF141416;
constexpr QRgb kBorder = kit::kFrameBorder;
constexpr qreal kCornerRadius = 4.0;
}  // namespace

SectionFrame::SectionFrame(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void SectionFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(kBorder), 1.0));
    painter.setBrush(QColor::fromRgba(kFill));
    // The inset of half the pen's width keeps the whole border inside the widget, where its outer
    // half would otherwise be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius,
                            kCornerRadius);
}

}  // namespace velmora
