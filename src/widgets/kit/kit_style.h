#pragma once

#include <QColor>
#include <QRgb>

#include "widgets/kit/gaussian_blur.h"
#include "widgets/kit/palette.h"
#include "widgets/kit/soft_shadow.h"

// Colour helpers and the few shared measures of the control kit and the panels.
namespace velmora::kit {

// `rgba` with its opacity replaced by `opacity` (0..1).
inline QColor withOpacity(QRgb rgba, qreal opacity) {
    QColor color = QColor::fromRgba(rgba);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

inline QColor rgba(QRgb value) {
    return QColor::fromRgba(value);
}

// `value` as a style sheet writes it: #RRGGBB, or #AARRGGBB when it is not opaque.
inline QString styleColour(QRgb value) {
    return QColor::fromRgba(value).name(qAlpha(value) == 0xFF ? QColor::HexRgb : QColor::HexArgb);
}

// Corner radius of keys and wells, logical pixels.
inline constexpr qreal kKeyRadius = 4;

// The small drop shadow under a raised key: it reads as lifted without spilling far.
inline GlowLayer smallDropShadow() {
    constexpr qreal kBlurRadius = 3;
    constexpr qreal kDrop = 1.5;
    constexpr qreal kOpacity = 0.6;
    return GlowLayer{.color = withOpacity(kShadowBlack, kOpacity),
                     .sigma = GaussianBlur::sigmaForRadius(kBlurRadius),
                     .offset = {0, kDrop}};
}

}  // namespace velmora::kit
