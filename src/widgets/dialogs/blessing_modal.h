#pragma once

#include <functional>

#include "widgets/dialogs/blessing_dialog.h"
#include "widgets/dialogs/blessing_dialog_state.h"

class QWidget;

namespace velmora {

// Opens the blessing dialog over `parent`'s window and returns it, already shown; the caller's
// event loop goes on. `onClosed` runs once, after "FECHAR" has closed it; the dialog then
// deletes itself.
BlessingDialog* showBlessingModal(QWidget* parent, std::function<void()> onClosed = {});

}  // namespace velmora
