/*
 * Draws each symbol from coordinates given as fractions of a square, so one set of shapes serves
 * every size. The widget keeps a symbol, a colour and an optional badge; the setters store new
 * values and request a repaint. paintEvent draws the badge, shrinks the box if there is one, and
 * hands over to the static paint, which other painters can call directly without a widget.
 */
#include "widgets/kit/symbol_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {
namespace {

// Stroke width as a share of the symbol's side: a side of 24 gives 2 pixels. Below 14.4 the
// minimum of 1.2 in paint takes over, so small symbols keep a visible line.
constexpr qreal kStrokePerSide = 1.0 / 12.0;
// On a badge the symbol takes this share of the circle, leaving a margin inside the ring.
constexpr qreal kSymbolShareOnBadge = 0.5;

// Runs from the bottom tip up the left side to the notch at (0.5, 0.3), then down the mirrored
// right side. Some control points lie outside the box, at -0.05 and 1.05, but the curve itself
// stays inside. To keep the heart symmetric, change a left x together with its mirror, 1 - x.
QPainterPath heartPath(const QRectF& box) {
    const qreal w = box.width();
    const qreal h = box.height();
    const qreal x = box.left();
    const qreal y = box.top();
    QPainterPath path;
    path.moveTo(x + 0.5 * w, y + 0.95 * h);
    path.cubicTo(x - 0.05 * w, y + 0.55 * h, x + 0.0 * w, y + 0.05 * h, x + 0.27 * w, y + 0.1 * h);
    path.cubicTo(x + 0.4 * w, y + 0.12 * h, x + 0.47 * w, y + 0.22 * h, x + 0.5 * w, y + 0.3 * h);
    path.cubicTo(x + 0.53 * w, y + 0.22 * h, x + 0.6 * w, y + 0.12 * h, x + 0.73 * w, y + 0.1 * h);
    path.cubicTo(x + 1.0 * w, y + 0.05 * h, x + 1.05 * w, y + 0.55 * h, x + 0.5 * w, y + 0.95 * h);
    path.closeSubpath();
    return path;
}

}  // namespace

SymbolIcon::SymbolIcon(Symbol symbol, QColor colour, int side, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_colour(std::move(colour)), m_side(side) {
    setFixedSize(side, side);
    // Clicks pass through to whatever lies beneath, so an icon placed on a control does not block
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolIcon::setBadge(QColor fill, QColor ring) {
    m_hasBadge = true;
    m_badgeFill = std::move(fill);
    m_badgeRing = std::move(ring);
    update();
}

void SymbolIcon::setSymbol(Symbol symbol, QColor colour) {
    m_symbol = symbol;
    m_colour = std::move(colour);
    update();
}

void SymbolIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF box = QRectF(rect());
    if (m_hasBadge) {
        painter.setPen(QPen(m_badgeRing, 1.5));
        painter.setBrush(m_badgeFill);
        // The 1.5 pixel pen is centred on the outline and reaches 0.75 outwards, so an inset of 1
        // keeps the ring from being clipped at the widget's edge.
        painter.drawEllipse(box.adjusted(1, 1, -1, -1));
        // The margin is split between both sides: a 40 pixel badge gives an inset of 10 and leaves
        // a 20 pixel box for the symbol.
        const qreal inset = box.width() * (1 - kSymbolShareOnBadge) / 2;
        box = box.adjusted(inset, inset, -inset, -inset);
    }
    paint(painter, m_symbol, box, m_colour);
}

void SymbolIcon::paint(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& colour) {
    // Pen, brush and render hint are changed below; the matching restore gives the caller's
    // painter back as it came.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(box.width(), box.height());
    const qreal stroke = std::max(1.2, side * kStrokePerSide);
    QPen pen(colour, stroke);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    // A box that is not square gets the largest centred square, so the symbol is never stretched.
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    const auto at = [&](qreal fx, qreal fy) {
        return QPointF(square.left() + fx * side, square.top() + fy * side);
    };

    switch (symbol) {
        case Symbol::heart:
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawPath(heartPath(square));
            break;
        case Symbol::envelope: {
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const QRectF body(at(0.08, 0.2), at(0.92, 0.8));
            painter.drawRoundedRect(body, side * 0.08, side * 0.08);
            const QPointF flap[] = {at(0.12, 0.26), at(0.5, 0.55), at(0.88, 0.26)};
            painter.drawPolyline(flap, 3);
            break;
        }
        case Symbol::copy: {
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const qreal radius = side * 0.1;
            // The sheet behind shows only where the front one does not cover it.
            QPainterPath back;
            // The path stays open and stops short of the front sheet, at 0.2 against its left edge
            // at 0.34 and its top edge at 0.3, which leaves a gap between the two.
            back.moveTo(at(0.2, 0.68));
            back.lineTo(at(0.14, 0.68));
            back.lineTo(at(0.14, 0.1));
            back.lineTo(at(0.64, 0.1));
            back.lineTo(at(0.64, 0.2));
            painter.drawPath(back);
            painter.drawRoundedRect(QRectF(at(0.34, 0.3), at(0.86, 0.9)), radius, radius);
            break;
        }
        case Symbol::check: {
            pen.setWidthF(stroke * 1.4);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const QPointF tick[] = {at(0.16, 0.52), at(0.4, 0.76), at(0.86, 0.26)};
            painter.drawPolyline(tick, 3);
            break;
        }
    }
    painter.restore();
}

}  // namespace velmora
