#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace velmora {

// The buttons of the small dialogs over the main screen: filled accent red for the action the
// dialog is for, a thin outline for the others. They never take the keyboard focus, so a click
// leaves it where it was. UI thread.
QPushButton* dialogButton(const QString& text, bool filled, QWidget* parent);

inline constexpr int kDialogButtonHeight = 38;

}  // namespace velmora
