/*
 * Maps the shared colour constants to Qt palette roles and installs the finished palette on the
 * whole application in one call.
 */
#include "app/velmora_theme.h"

#include <QApplication>
#include <QPalette>

namespace velmora::theme {

void applyDarkTheme(QApplication& application) {
    QPalette palette;
    // setColor without a colour group sets the active, inactive and disabled groups alike, so a
    // control keeps these same colours when it is disabled or its window loses focus.
    palette.setColor(QPalette::Window, kPageBackground);
    palette.setColor(QPalette::WindowText, kBodyText);
    palette.setColor(QPalette::Base, kSurface);
    palette.setColor(QPalette::AlternateBase, kBackground);
    palette.setColor(QPalette::Text, kOnSurface);
    palette.setColor(QPalette::Button, kSurface);
    palette.setColor(QPalette::ButtonText, kOnSurface);
    palette.setColor(QPalette::Highlight, kPrimary);
    palette.setColor(QPalette::HighlightedText, kOnPrimary);
    palette.setColor(QPalette::Link, kPrimary);
    palette.setColor(QPalette::ToolTipBase, kSurface);
    palette.setColor(QPalette::ToolTipText, kOnSurface);
    palette.setColor(QPalette::PlaceholderText, kSmallText);
    palette.setColor(QPalette::BrightText, kError);
    application.setPalette(palette);
}

}  // namespace velmora::theme
