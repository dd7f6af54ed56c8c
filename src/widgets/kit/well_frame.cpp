#include "widgets/kit/well_frame.h"

#include <QPainter>

#include "widgets/kit/kit_style.h"

namespace velmora {

WellFrame::WellFrame(QWidget* parent) : QWidget(parent) {}

void WellFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kit::rgba(kit::kFrameBorder), 1));
    painter.setBrush(kit::rgba(kit::kKeyWell));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kit::kKeyRadius,
                            kit::kKeyRadius);
}

}  // namespace velmora
