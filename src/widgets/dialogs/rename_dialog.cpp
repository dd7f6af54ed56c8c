#include "widgets/dialogs/rename_dialog.h"

#include <QLineEdit>
#include <QPointer>

#include "widgets/dialogs/modal_overlay.h"

namespace velmora {

RenameDialog::RenameDialog(SetlistSong song, RenameHandler onRename, std::function<void()> onClose,
                           QWidget* parent)
    : NameEntryBox(QStringLiteral("RENOMEAR"), QString::fromStdString(song.name), {}, parent),
      m_song(std::move(song)),
      m_onRename(std::move(onRename)),
      m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("RenameDialog"));
}

void RenameDialog::nameConfirmed(const QString& name) {
    // Copies: the handlers may close the overlay that owns this box.
    const RenameHandler onRename = m_onRename;
    const std::function<void()> onClose = m_onClose;
    const SetlistSong song = m_song;
    if (onRename) onRename(song, name.toStdString());
    if (onClose) onClose();
}

void RenameDialog::cancelled() {
    const std::function<void()> onClose = m_onClose;
    if (onClose) onClose();
}

ModalOverlay* showRenameDialog(QWidget* screen, const SetlistSong& song,
                               RenameDialog::RenameHandler onRename) {
    auto overlay = std::make_shared<QPointer<ModalOverlay>>();
    auto* dialog = new RenameDialog(song, std::move(onRename), [overlay] {
        if (*overlay) (*overlay)->dismiss();
    });
    *overlay = ModalOverlay::open(screen, dialog, true);
    // The layer takes the focus as it opens; the name is what the user came to edit.
    dialog->nameField()->setFocus(Qt::PopupFocusReason);
    return *overlay;
}

}  // namespace velmora
