/*
 * Creates the push buttons for the small dialogs and gives them one of two style sheets, filled or
 * outlined. Height, font, cursor and focus behaviour are set in one place, so buttons in a row
 * match; the caller adds the object name and click handler.
 */
#include "widgets/dialogs/dialog_button.h"

#include <QPushButton>

#include "desktop/display_fonts.h"
#include "widgets/kit/palette.h"

namespace velmora {
namespace {

QString colour(QRgb rgb) {
    // Gives the "#rrggbb" form that style sheets accept; any alpha in the value is dropped.
    return QColor::fromRgb(rgb).name();
}

QString plainStyle() {
    return QStringLiteral(
               "QPushButton { background: transparent; color: %1; border: 1px solid %2;"
               " border-radius: 6px; }"
               "QPushButton:hover { color: %3; }")
        .arg(colour(kit::kMutedText), colour(kit::kFrameBorder), colour(kit::kText));
}

QString filledStyle() {
    return QStringLiteral(
               "QPushButton { background: %1; color: white; border: none;"
               " border-radius: 6px; }"
               "QPushButton:pressed { background: %2; }")
        .arg(colour(kit::kAccentRed), QColor::fromRgb(kit::kAccentRed).darker(122).name());
}

}  // namespace

QPushButton* dialogButton(const QString& text, bool filled, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFocusPolicy(Qt::NoFocus);
    // Inside a QDialog an auto-default button could be triggered by Enter, so that is turned off.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(kDialogButtonHeight);
    button->setFont(DisplayFonts::monospace(12, filled ? QFont::Bold : QFont::Medium, 1.0));
    button->setStyleSheet(filled ? filledStyle() : plainStyle());
    return button;
}

}  // namespace velmora
