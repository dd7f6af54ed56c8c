#pragma once

#include "widgets/dialogs/blessing_dialog.h"
#include "widgets/dialogs/blessing_dialog_state.h"

class QWidget;

namespace velmora {

// Opens the blessing dialog over `parent`'s window and returns it, already shown; the caller's
// event loop goes on. Once "FECHAR" has closed it, it reports finished() and deletes itself.
BlessingDialog* showBlessingModal(QWidget* parent);

}  // namespace velmora
