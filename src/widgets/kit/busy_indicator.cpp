/*
 * Draws a three-quarter arc that a timer turns while the widget is shown. Each tick advances the
 * angle and asks for a repaint; the show and hide events start and stop the timer, and the angle
 * is kept in between.
 */
#include "widgets/kit/busy_indicator.h"

#include <QPainter>

namespace velmora {
namespace {
constexpr int kFrameMs = 16;
constexpr int kDegreesPerFrame = 6;  // one turn a second
constexpr int kStroke = 4;
}  // namespace

BusyIndicator::BusyIndicator(QColor color, QWidget* parent)
    : QWidget(parent), m_color(std::move(color)) {
    setFixedSize(sizeHint());
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // A turn takes 360 / 6 = 60 ticks of 16 ms, about 960 ms; the modulo keeps the angle
        // between 0 and 354.
        m_angle = (m_angle + kDegreesPerFrame) % 360;
        update();
    });
    m_timer.setInterval(kFrameMs);
}

void BusyIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, kStroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen is centred on the arc, so insetting by a whole stroke leaves room for its outer half
    // and the round caps.
    const QRectF box = QRectF(rect()).adjusted(kStroke, kStroke, -kStroke, -kStroke);
    // Qt angles are in 1/16 degree, counter-clockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

}  // namespace velmora
