#pragma once

#include "widgets/dialogs/blessing_dialog.h"
#include "widgets/dialogs/blessing_dialog_state.h"

class QWidget;

namespace velmora {

// Shows the blessing dialog over `parent`'s window and returns it already shown. It deletes
// itself once closed; connect to its finished() signal to learn when.
BlessingDialog* openBlessingModal(QWidget* parent);

}  // namespace velmora
