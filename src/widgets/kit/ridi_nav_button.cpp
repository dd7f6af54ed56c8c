/*
 * Paints a square icon key straight onto the widget, taking one of two looks from the widget's
 * enabled state at each paint. The public constructor forwards to the protected one with the
 * default side, so a subclass can choose another size while the shared set-up stays in one place.
 * Painting goes from back to front, and the icon scales with the widget's width.
 */
#include "widgets/kit/ridi_nav_button.h"
#include "widgets/kit/kit_style.h"

#include <QLinearGradient>
#include <QPainter>

namespace velmora {
namespace {
constexpr QRgb kFaceTop = kit::kNavFaceTop;
constexpr QRgb kFaceBottom = kit::kNavFaceBottom;
constexpr QRgb kFaceBorder = kit::kKeyFacePressed;
constexpr QRgb kFlatFace = kit::kNavFlatFace;
constexpr QRgb kFlatBorder = kit::kKeyFace;
constexpr QRgb kShadow = kit::kNavShadow;
constexpr QRgb kIcon = kit::kText;
constexpr QRgb kIconDimmed = kit::kNavIconDimmed;
constexpr qreal kCornerRadius = 4.0;
constexpr qreal kIconShare = 0.55;  // of the key's side
}  // namespace

RidiNavButton::RidiNavButton(BarIcon icon, bool enabled, QWidget* parent)
    : RidiNavButton(icon, enabled, kSide, parent) {}

RidiNavButton::RidiNavButton(BarIcon icon, bool enabled, int side, QWidget* parent)
    : TapWidget(parent), m_icon(icon) {
    setFixedSize(side, side);
    setEnabled(enabled);
    showHandWhileTappable();
}

void RidiNavButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel insets keep the 1-pixel border crisp, and the extra pixel at the bottom
    // leaves room for the shadow. With a side of 34 the key ends at y 32.5 and its shadow at 33.5.
    const QRectF key = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    if (isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kShadow));
        painter.drawRoundedRect(key.translated(0, 1.0), kCornerRadius, kCornerRadius);
        QLinearGradient face(key.topLeft(), key.bottomLeft());
        face.setColorAt(0, QColor::fromRgba(kFaceTop));
        face.setColorAt(1, QColor::fromRgba(kFaceBottom));
        painter.setBrush(face);
        painter.setPen(QPen(QColor::fromRgba(kFaceBorder), 1.0));
    } else {
        painter.setBrush(QColor::fromRgba(kFlatFace));
        painter.setPen(QPen(QColor::fromRgba(kFlatBorder), 1.0));
    }
    painter.drawRoundedRect(key, kCornerRadius, kCornerRadius);
    // A side of 34 gives an icon of 18.7. It is centred on the key, not the widget, so it sits
    // half a pixel higher.
    const qreal iconSide = width() * kIconShare;
    const QRectF iconBox(key.center() - QPointF(iconSide / 2, iconSide / 2),
                         QSizeF(iconSide, iconSide));
    paintBarIcon(painter, m_icon, iconBox, QColor::fromRgba(isEnabled() ? kIcon : kIconDimmed));
}

}  // namespace velmora
