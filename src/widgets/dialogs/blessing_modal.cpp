/*
 * Builds the dialog, wires up its closing and shows it without blocking.
 */
#include "widgets/dialogs/blessing_modal.h"

namespace velmora {

BlessingDialog* showBlessingModal(QWidget* parent, std::function<void()> onClosed) {
    auto* dialog = new BlessingDialog(parent);
    if (onClosed) QObject::connect(dialog, &BlessingDialog::finished, dialog, std::move(onClosed));
    // Connected after onClosed, so the caller's handler runs before deletion is queued.
    QObject::connect(dialog, &BlessingDialog::finished, dialog, &QObject::deleteLater);
    dialog->show();
    return dialog;
}

}  // namespace velmora
