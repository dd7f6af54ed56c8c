/*
 * Builds a QPushButton in one of two looks: `filled` picks both the font weight and which of the
 * two style sheets is set, while height, cursor and focus handling are common to both. Placing,
 * naming and connecting the button is left to the caller.
 */
#include "widgets/dialogs/dialog_button.h"

#include <QPushButton>

#include "desktop/display_fonts.h"
#include "widgets/kit/kit_style.h"

namespace velmora {
namespace {

using kit::styleColour;

QString plainStyle() {
    return QStringLiteral(
               "QPushButton { background: transparent; color: %1; border: 1px solid %2;"
               " border-radius: 6px; }"
               "QPushButton:hover { color: %3; }")
        .arg(styleColour(kit::kMutedText), styleColour(kit::kFrameBorder), styleColour(kit::kText));
}

QString filledStyle() {
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: none;"
               " border-radius: 6px; }"
               "QPushButton:pressed { background: %3; }")
        .arg(styleColour(kit::kAccentRed), styleColour(kit::kTextOnColour),
             styleColour(kit::kAccentRedPressed));
}

}  // namespace

QPushButton* dialogButton(const QString& text, bool filled, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFocusPolicy(Qt::NoFocus);
    // Inside a QDialog push buttons start out auto-default, which lets Enter click one of them.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    // A starting height only: MapEditor and MapTextBox set a smaller one on the button they get
    // back.
    button->setFixedHeight(kDialogButtonHeight);
    button->setFont(DisplayFonts::monospace(12, filled ? QFont::Bold : QFont::Medium, 1.0));
    button->setStyleSheet(filled ? filledStyle() : plainStyle());
    return button;
}

}  // namespace velmora
