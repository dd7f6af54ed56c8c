#include "widgets/dialogs/blessing_modal.h"

#include <QPointer>

namespace velmora {

void showBlessingModal(QWidget* parent) {
    QPointer<BlessingDialog> dialog = new BlessingDialog(parent);
    dialog->exec();
    delete dialog;  // null already when the parent took it down during the loop
}

BlessingDialog* openBlessingModal(QWidget* parent) {
    auto* dialog = new BlessingDialog(parent);
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->show();
    return dialog;
}

}  // namespace velmora
