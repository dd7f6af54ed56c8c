/*
 * Draws the bar's glyphs from lines, polygons and paths with fixed coordinates on a 24-unit grid.
 * paintBarIcon() maps that grid onto the caller's box, picks the helper for the icon and restores
 * the painter afterwards. The helpers therefore set pens and brushes freely and rely on the
 * mapping being in place, so each coordinate and stroke width in them is in grid units, not
 * pixels.
 */
#include "widgets/kit/bar_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace velmora {
namespace {

// Shapes are laid out on a 24-unit grid and scaled to the box.
constexpr qreal kGrid = 24.0;

// The pen is not cosmetic, so its width scales with the grid: 2.6 units in a 48-pixel box come out
// 5.2 pixels wide.
QPen strokePen(const QColor& color, qreal width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The two directions mirror each other about x = 12. Forward has its bar at 16 to 18 and the
// triangle's tip at 14.5; backward has the bar at 6 to 8 and the tip at 9.5. Both leave a gap of
// 1.5 units, so a change to one side needs the mirrored change (24 - x) in the other.
void paintSkip(QPainter& painter, const QColor& color, bool forward) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const qreal barX = forward ? 16.0 : 6.0;
    painter.drawRect(QRectF(barX, 6.0, 2.0, 12.0));
    QPolygonF triangle;
    if (forward) {
        triangle << QPointF(6.0, 6.0) << QPointF(14.5, 12.0) << QPointF(6.0, 18.0);
    } else {
        triangle << QPointF(18.0, 6.0) << QPointF(9.5, 12.0) << QPointF(18.0, 18.0);
    }
    painter.drawPolygon(triangle);
}

void paintChevron(QPainter& painter, const QColor& color, bool right) {
    painter.setPen(strokePen(color, 3.0));
    painter.setBrush(Qt::NoBrush);
    QPolygonF line;
    if (right) {
        line << QPointF(9.0, 5.0) << QPointF(16.0, 12.0) << QPointF(9.0, 19.0);
    } else {
        line << QPointF(15.0, 5.0) << QPointF(8.0, 12.0) << QPointF(15.0, 19.0);
    }
    painter.drawPolyline(line);
}

void paintPlus(QPainter& painter, const QColor& color) {
    painter.setPen(strokePen(color, 2.6));
    painter.drawLine(QPointF(12.0, 5.0), QPointF(12.0, 19.0));
    painter.drawLine(QPointF(5.0, 12.0), QPointF(19.0, 12.0));
}

void paintPencilAt(QPainter& painter, const QColor& color, const QPointF& tip, qreal length) {
    // A pencil lying at 45 degrees with its tip at the lower left.
    painter.save();
    painter.translate(tip);
    // Qt's y axis points down, so a negative angle turns the x axis towards the upper right. The
    // pencil can then be laid out flat, from its tip at 0 to its end at `length`.
    painter.rotate(-45.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const qreal width = length * 0.22;
    const qreal tipLength = length * 0.2;
    QPolygonF point;
    point << QPointF(0.0, 0.0) << QPointF(tipLength, -width / 2) << QPointF(tipLength, width / 2);
    painter.drawPolygon(point);
    // The gap appears on both sides of the shaft. For length 22 the tip ends at 4.4, the shaft
    // runs from 5.5 to 17.38 and the cap from 18.48 to 22.
    const qreal gap = length * 0.05;
    const qreal capLength = length * 0.16;
    painter.drawRect(
        QRectF(tipLength + gap, -width / 2, length - tipLength - 2 * gap - capLength, width));
    painter.drawRoundedRect(QRectF(length - capLength, -width / 2, capLength, width), 1.0, 1.0);
    painter.restore();
}

void paintEditNote(QPainter& painter, const QColor& color) {
    painter.setPen(strokePen(color, 2.0));
    painter.drawLine(QPointF(3.0, 6.0), QPointF(15.0, 6.0));
    painter.drawLine(QPointF(3.0, 10.5), QPointF(15.0, 10.5));
    // The third line stops at 9 to leave room for the pencil, whose tip is at x = 10.5.
    painter.drawLine(QPointF(3.0, 15.0), QPointF(9.0, 15.0));
    paintPencilAt(painter, color, QPointF(10.5, 21.0), 15.0);
}

void paintSave(QPainter& painter, const QColor& color) {
    // A floppy disc: the body with its corner cut off, the label and the hub left open.
    QPainterPath disc;
    // A point in the label or the hub lies inside two outlines, an even count, so it stays
    // unfilled and the background shows through.
    disc.setFillRule(Qt::OddEvenFill);
    QPolygonF body;
    // addPolygon() does not close the outline itself, so the first point is repeated at the end.
    body << QPointF(3.0, 3.0) << QPointF(17.0, 3.0) << QPointF(21.0, 7.0) << QPointF(21.0, 21.0)
         << QPointF(3.0, 21.0) << QPointF(3.0, 3.0);
    disc.addPolygon(body);
    disc.addRect(QRectF(6.0, 5.5, 9.0, 4.5));
    disc.addEllipse(QPointF(12.0, 15.5), 2.8, 2.8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(disc);
}

void paintClose(QPainter& painter, const QColor& color) {
    painter.setPen(strokePen(color, 2.6));
    painter.drawLine(QPointF(6.0, 6.0), QPointF(18.0, 18.0));
    painter.drawLine(QPointF(18.0, 6.0), QPointF(6.0, 18.0));
}

}  // namespace

void paintBarIcon(QPainter& painter, BarIcon icon, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Translate before scaling: the other way round, the box's offset would be multiplied by the
    // scale factor as well.
    painter.translate(box.topLeft());
    painter.scale(box.width() / kGrid, box.height() / kGrid);
    switch (icon) {
        case BarIcon::skipPrevious:
            paintSkip(painter, color, false);
            break;
        case BarIcon::skipNext:
            paintSkip(painter, color, true);
            break;
        case BarIcon::chevronLeft:
            paintChevron(painter, color, false);
            break;
        case BarIcon::chevronRight:
            paintChevron(painter, color, true);
            break;
        case BarIcon::plus:
            paintPlus(painter, color);
            break;
        case BarIcon::pencil:
            paintPencilAt(painter, color, QPointF(4.0, 20.0), 22.0);
            break;
        case BarIcon::editNote:
            paintEditNote(painter, color);
            break;
        case BarIcon::save:
            paintSave(painter, color);
            break;
        case BarIcon::close:
            paintClose(painter, color);
            break;
    }
    painter.restore();
}

}  // namespace velmora
