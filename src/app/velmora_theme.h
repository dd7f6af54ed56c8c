#pragma once

#include <QColor>

class QApplication;

namespace velmora::theme {

// Colours shared across the screens (ARGB).
inline const QColor kPageBackground = QColor::fromRgba(0xFF0C0C0E);
inline const QColor kPrimary = QColor::fromRgba(0xFF00FF41);
inline const QColor kSecondary = QColor::fromRgba(0xFFFF8C00);
inline const QColor kError = QColor::fromRgba(0xFFFF2D2D);
inline const QColor kSurface = QColor::fromRgba(0xFF1A1A1E);
inline const QColor kOnSurface = QColor::fromRgba(0xFFCCCCCC);
inline const QColor kBackground = QColor::fromRgba(0xFF121212);
inline const QColor kBodyText = QColor::fromRgba(0xFFCCCCCC);
inline const QColor kSmallText = QColor::fromRgba(0xFF888888);
inline const QColor kAccentRed = QColor::fromRgba(0xFFC1203B);

// The program's dark palette for everything the panels do not colour themselves.
void applyDarkTheme(QApplication& application);

}  // namespace velmora::theme
