/*
 * Draws a filled rounded rectangle whose outline is centred half a pixel inside the area, so a
 * border one pixel wide covers exactly the outermost pixels.
 */
#include "widgets/kit/framed_box.h"

#include <QPainter>

namespace velmora::kit {

void paintFramedBox(QPainter& painter, const QRect& area, const QColor& fill, const QColor& border,
                    qreal radius, qreal borderWidth) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

}  // namespace velmora::kit
