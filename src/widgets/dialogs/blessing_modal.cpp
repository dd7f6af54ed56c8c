/*
 * Connects finished() to deleteLater() before showing the dialog, leaving its deletion to the
 * event loop.
 */
#include "widgets/dialogs/blessing_modal.h"

namespace velmora {

BlessingDialog* showBlessingModal(QWidget* parent) {
    auto* dialog = new BlessingDialog(parent);
    QObject::connect(dialog, &BlessingDialog::finished, dialog, &QObject::deleteLater);
    dialog->show();
    return dialog;
}

}  // namespace velmora
