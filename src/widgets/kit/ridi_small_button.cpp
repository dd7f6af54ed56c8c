/*
 * Paints a square key whose lit state is fixed when it is built. A lit key gets its look from two
 * places: the constructor installs a glow effect around the whole widget, and each paint adds a
 * coloured border and a faint tint. The icon has the same colour in both states.
 */
#include "widgets/kit/ridi_small_button.h"
#include "widgets/kit/kit_style.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

namespace velmora {
namespace {
constexpr QRgb kFace = kit::kKeyFaceBottom;
constexpr QRgb kNeutralBorder = kit::kFrameBorder;
constexpr qreal kCornerRadius = 4.0;
constexpr qreal kIconShare = 0.6;  // of the side
constexpr qreal kGlowBlur = 10.0;
constexpr qreal kGlowOpacity = 0.6;
constexpr qreal kLitFaceTint = 0.12;  // the lit colour washed over the face
}  // namespace

RidiSmallButton::RidiSmallButton(BarIcon icon, QColor color, bool active, int side, QWidget* parent)
    : TapWidget(parent), m_icon(icon), m_color(color), m_active(active) {
    setFixedSize(side, side);
    showHandWhileTappable();
    if (m_active) {
        // With no offset the blurred colour spreads evenly on all sides. `setGraphicsEffect` makes
        // the widget the effect's owner, so nothing here deletes it.
        auto* glow = new QGraphicsDropShadowEffect(this);
        QColor glowColor = m_color;
        glowColor.setAlphaF(static_cast<float>(kGlowOpacity));
        glow->setColor(glowColor);
        glow->setOffset(0, 0);
        glow->setBlurRadius(kGlowBlur);
        setGraphicsEffect(glow);
    }
}

void RidiSmallButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF key = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(QColor::fromRgba(kFace));
    painter.setPen(QPen(m_active ? m_color : QColor::fromRgba(kNeutralBorder), 1.0));
    painter.drawRoundedRect(key, kCornerRadius, kCornerRadius);
    // The tint is a second pass over the finished face: at 12 % opacity the face colour still
    // shows through. The pen is switched off so that the border is not stroked again.
    if (m_active) {
        QColor tint = m_color;
        tint.setAlphaF(static_cast<float>(kLitFaceTint));
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(key, kCornerRadius, kCornerRadius);
    }
    // A side of 20 gives an icon of 12, centred on the key.
    const qreal iconSide = width() * kIconShare;
    const QRectF iconBox(key.center() - QPointF(iconSide / 2, iconSide / 2),
                         QSizeF(iconSide, iconSide));
    paintBarIcon(painter, m_icon, iconBox, m_color);
}

}  // namespace velmora
