/*
 * Paints the lamp as a plain disc, with a radial halo beneath it while it is lit. The constructor
 * fixes the widget's size to the lamp plus the halo's reach on both sides, and painting centres
 * everything in that square. shownColor answers with the same choice of disc colour that
 * paintEvent makes.
 */
#include "widgets/kit/status_lamp.h"
#include "widgets/kit/kit_style.h"

#include <QPainter>
#include <QRadialGradient>

namespace velmora {
namespace {
constexpr QRgb kOff = kit::kLedOff;
constexpr QRgb kOffBorder = kit::kLampOffBorder;
constexpr int kHaloReach = 5;
constexpr qreal kHaloOpacity = 0.55;
}  // namespace

StatusLamp::StatusLamp(QColor onColor, bool lit, QWidget* parent)
    : QWidget(parent), m_onColor(onColor), m_lit(lit) {
    setFixedSize(kDiameter + 2 * kHaloReach, kDiameter + 2 * kHaloReach);
    setFocusPolicy(Qt::NoFocus);
}

QColor StatusLamp::shownColor() const {
    return m_lit ? m_onColor : QColor::fromRgba(kOff);
}

void StatusLamp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = kDiameter / 2.0;
    if (m_lit) {
        QColor halo = m_onColor;
        halo.setAlphaF(static_cast<float>(kHaloOpacity));
        QColor clear = m_onColor;
        clear.setAlpha(0);
        QRadialGradient gradient(centre, radius + kHaloReach);
        // The fade begins inside the lamp's edge, so the halo is already weakening where it
        // emerges: with radius 4 and reach 5 the stop lies at 4 / 9 * 0.8, about 0.36, or 3.2
        // pixels from the centre.
        gradient.setColorAt(radius / (radius + kHaloReach) * 0.8, halo);
        gradient.setColorAt(1.0, clear);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(centre, radius + kHaloReach, radius + kHaloReach);
        painter.setBrush(m_onColor);
    } else {
        painter.setPen(QPen(QColor::fromRgba(kOffBorder), 1.0));
        painter.setBrush(QColor::fromRgba(kOff));
    }
    painter.drawEllipse(centre, radius, radius);
}

}  // namespace velmora
