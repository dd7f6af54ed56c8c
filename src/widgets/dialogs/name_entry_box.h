#pragma once

#include <QString>
#include <QStringList>

#include "widgets/kit/dialog_frame.h"

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velmora {

// The box the naming dialogs share: a red title, a one-line name field with the hint
// "Nome da musica", optional muted detail lines, then "Cancelar" and "Salvar" side by side.
// Confirming ("Salvar", or Enter in the field) hands the name without surrounding white space to
// nameConfirmed; a blank name is ignored and the box stays as it is. Meant to sit in a
// ModalOverlay, which holds the keys while it is open; the box names the field as its focus
// proxy, so the overlay opens with the typing going into the name. A subclass may add a panel
// beside the column, opened by a toggle in the buttons' row. UI thread only.
class NameEntryBox : public DialogFrame {
    Q_OBJECT
  public:
    static constexpr int kWidth = 360;

    QLineEdit* nameField() const { return m_field; }

  protected:
    NameEntryBox(const QString& title, const QString& name, const QStringList& details,
                 QWidget* parent);

    // Puts `content` between the detail lines and the buttons.
    void addAboveButtons(QWidget* content);
    // A toggle named `label` before "Cancelar" that shows `side` (fixed width) to the right of
    // the box's column, widening the box; closed, the box keeps its width and height as without.
    QPushButton* addSideToggle(const QString& label, QWidget* side);

    virtual void nameConfirmed(const QString& name) = 0;
    virtual void cancelled() = 0;

  private:
    void confirm();

    QVBoxLayout* m_main;
    QHBoxLayout* m_body;
    QHBoxLayout* m_buttons;
    QLineEdit* m_field;
};

}  // namespace velmora
