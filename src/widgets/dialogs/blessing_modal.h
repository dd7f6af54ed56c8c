#pragma once

#include "widgets/dialogs/blessing_dialog.h"
#include "widgets/dialogs/blessing_dialog_state.h"

class QWidget;

namespace velmora {

// Shows the blessing dialog over `parent`'s window and returns once "FECHAR" has closed it. It
// runs a nested event loop, so the caller must be ready for anything to happen meanwhile,
// including `parent` going away.
void showBlessingModal(QWidget* parent);

// The same dialog without waiting: returns it already shown. It deletes itself once closed;
// connect to its finished() signal to learn when.
BlessingDialog* openBlessingModal(QWidget* parent);

}  // namespace velmora
