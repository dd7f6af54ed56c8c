#pragma once

#include <QColor>
#include <QRgb>

#include "widgets/kit/gaussian_blur.h"
#include "widgets/kit/soft_shadow.h"

// The stage-equipment palette and the few shared measures of the control kit and the panels.
namespace velmora::kit {

inline constexpr QRgb kAccentRed = 0xFFC1203B;
inline constexpr QRgb kRunningFaceTop = 0xFF8B1A2B;
inline constexpr QRgb kRunningFaceBottom = 0xFF6E1422;
inline constexpr QRgb kLampRed = 0xFFEE3333;
inline constexpr QRgb kLedGreen = 0xFF22DD44;
inline constexpr QRgb kLedAmber = 0xFFFFAA00;
inline constexpr QRgb kLedOff = 0xFF2A2A2A;
inline constexpr QRgb kLampOffBorder = 0xFF3A3A3A;
inline constexpr QRgb kKeyFace = 0xFF2A2A2E;
inline constexpr QRgb kKeyFaceBottom = 0xFF1E1E22;
inline constexpr QRgb kKeyFacePressed = 0xFF444448;
inline constexpr QRgb kKeyBorder = 0xFF444448;
inline constexpr QRgb kKeyWell = 0xFF0A0A0C;
inline constexpr QRgb kText = 0xFFE8DDD0;
inline constexpr QRgb kBrightText = 0xFFF5EDE2;
inline constexpr QRgb kMutedText = 0xFF999088;
inline constexpr QRgb kModuleFill = 0xFF1A1A1C;
inline constexpr QRgb kFrameBorder = 0xFF333336;

// `rgba` with its opacity replaced by `opacity` (0..1).
inline QColor withOpacity(QRgb rgba, qreal opacity) {
    QColor color = QColor::fromRgba(rgba);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

inline QColor rgba(QRgb value) { return QColor::fromRgba(value); }

// Corner radius of keys and wells, logical pixels.
inline constexpr qreal kKeyRadius = 4;

// The small drop shadow under a raised key: it reads as lifted without spilling far.
inline GlowLayer smallDropShadow() {
    constexpr qreal kBlurRadius = 3;
    constexpr qreal kDrop = 1.5;
    constexpr qreal kOpacity = 0.6;
    return GlowLayer{.color = withOpacity(0xFF000000, kOpacity),
                     .sigma = GaussianBlur::sigmaForRadius(kBlurRadius),
                     .offset = {0, kDrop}};
}

}  // namespace velmora::kit
