#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QWidget;

namespace velmora {

// The captions and drop-down lists of the set-up dialogs over the main screen (MIDI, REMOTO),
// in one look. UI thread.
QLabel* dialogCaption(const QString& text, QWidget* parent);
// A list that opens with a click and never takes the keyboard focus: the stage keys stay with
// the screen behind.
QComboBox* dialogList(QWidget* parent);

}  // namespace velmora
