#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace velmora::kit {

// The filled, rounded box with a thin border that frames panels, wells and dialogs. The border
// runs half a pixel inside `area` so it stays crisp. Leaves the painter antialiased, with the
// box's pen and brush.
void paintFramedBox(QPainter& painter, const QRect& area, const QColor& fill, const QColor& border,
                    qreal radius, qreal borderWidth = 1.0);

}  // namespace velmora::kit
