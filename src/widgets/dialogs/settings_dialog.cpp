/*
 * Builds a column of toggle rows from a set of inputs and turns each switch into a signal for the
 * owner. The dialog does not record a switch itself: m_inputs changes only in setInputs(), which
 * the owner calls with the state it settled on. The link rows exist even when the inputs carry no
 * link, so the code that updates them needs no null checks.
 */
#include "widgets/dialogs/settings_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/dialogs/dialog_button.h"
#include "widgets/dialogs/dialog_fields.h"
#include "widgets/kit/ridi_toggle_row.h"

namespace velmora {

SettingsDialog::SettingsDialog(const Inputs& inputs, QWidget* parent)
    : DialogFrame(QStringLiteral("AJUSTES"), kWidth, parent), m_inputs(inputs) {
    setObjectName(QStringLiteral("SettingsDialog"));

    column()->addWidget(dialogCaption(QStringLiteral("TROCA DE MÚSICA"), this));
    m_downbeat =
        transitionRow(QStringLiteral("Troca no tempo 1"), &TransitionOptions::changeOnDownbeat);
    m_keepPad = transitionRow(QStringLiteral("Pad contínuo"), &TransitionOptions::keepPad);
    m_countIn = transitionRow(QStringLiteral("Contagem"), &TransitionOptions::countIn);

    // Defaults stand in for an absent link, so both rows can be built either way.
    const LinkInputs link = m_inputs.link.value_or(LinkInputs{});
    m_link = new RidiToggleRow(linkLabel(link), link.on, this);
    m_link->setObjectName(QStringLiteral("linkRow"));
    connect(m_link, &RidiToggleRow::toggled, this, &SettingsDialog::linkToggled);
    m_linkStartStop = new RidiToggleRow(QStringLiteral("Link START/STOP"), link.startStop, this);
    m_linkStartStop->setObjectName(QStringLiteral("linkStartStopRow"));
    connect(m_linkStartStop, &RidiToggleRow::toggled, this, &SettingsDialog::linkStartStopToggled);
    if (m_inputs.link) {
        column()->addWidget(dialogCaption(QStringLiteral("TEMPO COMPARTILHADO"), this));
        column()->addWidget(m_link);
        column()->addWidget(m_linkStartStop);
    } else {
        // These rows are children of the dialog but in no layout, so unless hidden they would
        // appear with it, at its top left corner.
        m_link->hide();
        m_linkStartStop->hide();
    }

    column()->addWidget(dialogCaption(QStringLiteral("PALCO"), this));
    m_stageFlash = new RidiToggleRow(QStringLiteral("Flash no tempo 1"), m_inputs.stageFlash, this);
    m_stageFlash->setObjectName(QStringLiteral("stageFlashRow"));
    connect(m_stageFlash, &RidiToggleRow::toggled, this, &SettingsDialog::stageFlashToggled);
    column()->addWidget(m_stageFlash);

    QPushButton* close = dialogButton(QStringLiteral("Fechar"), true, this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &SettingsDialog::closeChosen);
    column()->addSpacing(4);
    column()->addWidget(close);
}

// The member pointer names one flag of TransitionOptions and serves twice: to read the row's
// starting value and to write the switched one.
RidiToggleRow* SettingsDialog::transitionRow(const QString& label,
                                             bool TransitionOptions::*option) {
    auto* row = new RidiToggleRow(label, m_inputs.transitions.*option, this);
    connect(row, &RidiToggleRow::toggled, this, [this, option](bool on) {
        // Copied at the moment of the switch, so the proposal builds on the latest setInputs().
        // With keepPad on, switching countIn on proposes both as on.
        TransitionOptions options = m_inputs.transitions;
        options.*option = on;
        emit transitionsProposed(options);
    });
    column()->addWidget(row);
    return row;
}

void SettingsDialog::setInputs(const Inputs& inputs) {
    // Whether the build has Link does not change while the dialog is open.
    m_inputs = inputs;
    m_downbeat->setValue(inputs.transitions.changeOnDownbeat);
    m_keepPad->setValue(inputs.transitions.keepPad);
    m_countIn->setValue(inputs.transitions.countIn);
    // Same fallback as in the constructor; without a link the hidden rows just receive the
    // defaults.
    const LinkInputs link = inputs.link.value_or(LinkInputs{});
    m_link->setInputs(linkLabel(link), link.on);
    m_linkStartStop->setValue(link.startStop);
    m_stageFlash->setValue(inputs.stageFlash);
}

// Peers count only while the link is on: off with 3 peers gives "LINK", on with 3 gives "LINK ·
// 3".
QString SettingsDialog::linkLabel(const LinkInputs& link) {
    if (!link.on || link.peers == 0) return QStringLiteral("LINK");
    return QStringLiteral("LINK · %1").arg(link.peers);
}

}  // namespace velmora
