#pragma once

#include <QColor>
#include <QRgb>
#include <array>

// Every colour the program paints with, in one place (ARGB).
namespace velmora::kit {

// Stage equipment: faces, lamps, text.
inline constexpr QRgb kAccentRed = 0xFFC1203B;
inline constexpr QRgb kAccentRedPressed = 0xFF9E1A30;  // a filled red button held down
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
inline constexpr QRgb kPlaceholderText = 0xFF666058;
inline constexpr QRgb kDimText = 0xFF666666;
inline constexpr QRgb kNameText = 0xFFEEEEEE;
inline constexpr QRgb kTextOnColour = 0xFFFFFFFF;  // labels and marks on a coloured fill
inline constexpr QRgb kModuleFill = 0xFF1A1A1C;
inline constexpr QRgb kFrameBorder = 0xFF333336;
inline constexpr QRgb kShadowBlack = 0xFF000000;

// Raised parts: knob bodies, fader caps, push-button rims, navigation keys.
inline constexpr QRgb kRaisedLight = 0xFF3A3A3E;
inline constexpr QRgb kRaisedMid = 0xFF222226;
inline constexpr QRgb kRaisedDark = 0xFF1A1A1E;
inline constexpr QRgb kRaisedEdge = 0xFF555558;
inline constexpr QRgb kRaisedShade = 0xFF4A4A4E;
inline constexpr QRgb kRaisedBorder = 0xFF333338;
inline constexpr QRgb kNavFaceTop = 0xFF303034;
inline constexpr QRgb kNavFaceBottom = 0xFF242428;
inline constexpr QRgb kNavFlatFace = 0xFF161618;
inline constexpr QRgb kNavShadow = 0x99000000;
inline constexpr QRgb kNavIconDimmed = 0xFF444444;
inline constexpr QRgb kPadShadow = 0x44000000;

// Panels, cards and dialogs.
inline constexpr QRgb kSectionFill = 0xFF141416;
inline constexpr QRgb kActiveCardFace = 0xFF1C1216;
inline constexpr QRgb kSetlistBackground = 0xFF121214;
inline constexpr QRgb kUnlitSegments = 0xFF151518;
inline constexpr QRgb kDialogBorder = 0xFF2E2E33;
inline constexpr QRgb kInsetCardFill = 0xFF111114;  // a card set into a dialog's face
// Scanners read a code best on plain white, whatever the theme around it.
inline constexpr QRgb kQrCardFill = 0xFFFFFFFF;
inline constexpr QRgb kAccentChipFill = 0x24C1203B;
inline constexpr QRgb kAccentChipBorder = 0x73C1203B;
inline constexpr QRgb kBarrier = 0x8A000000;  // a dimmed, still readable screen behind a dialog

// One colour per key, C to B around the circle of hues.
inline constexpr std::array<QRgb, 12> kKeyColours = {
    0xFFC1203B, 0xFFD45030, 0xFFCC8020, 0xFF88A030, 0xFF40A050, 0xFF30A0A0,
    0xFF3080C0, 0xFF5060C0, 0xFF7050B0, 0xFF9040A0, 0xFFB03080, 0xFFCC3050,
};

}  // namespace velmora::kit

// The screens' shared colours, as the application's palette uses them.
namespace velmora::theme {

inline const QColor kPageBackground = QColor::fromRgba(0xFF0C0C0E);
inline const QColor kPrimary = QColor::fromRgba(0xFF00FF41);
inline const QColor kOnPrimary = QColor::fromRgba(0xFF000000);
inline const QColor kSecondary = QColor::fromRgba(0xFFFF8C00);
inline const QColor kError = QColor::fromRgba(0xFFFF2D2D);
inline const QColor kSurface = QColor::fromRgba(0xFF1A1A1E);
inline const QColor kOnSurface = QColor::fromRgba(0xFFCCCCCC);
inline const QColor kBackground = QColor::fromRgba(0xFF121212);
inline const QColor kBodyText = QColor::fromRgba(0xFFCCCCCC);
inline const QColor kSmallText = QColor::fromRgba(0xFF888888);
inline const QColor kAccentRed = QColor::fromRgba(kit::kAccentRed);

}  // namespace velmora::theme
