/*
 * Draws a filled box with a thin border and rounded corners over the whole widget, as a background
 * for child widgets; it takes no focus, and the painting does not apply kPadding.
 */
#include "widgets/kit/section_frame.h"
#include "widgets/kit/framed_box.h"
#include "widgets/kit/kit_style.h"

#include <QPainter>

namespace velmora {
namespace {
constexpr QRgb kFill = kit::kSectionFill;
constexpr QRgb kBorder = kit::kFrameBorder;
constexpr qreal kCornerRadius = 4.0;
}  // namespace

SectionFrame::SectionFrame(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void SectionFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    kit::paintFramedBox(painter, rect(), QColor::fromRgba(kFill), QColor::fromRgba(kBorder),
                        kCornerRadius);
}

}  // namespace velmora
