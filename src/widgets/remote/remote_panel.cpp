/*
 * Dialog for switching phone access on, choosing the network and showing the pairing code.
 * setInputs() is the one place that writes the changing state to the widgets, and the constructor
 * ends with it, once they all exist. Clicks and choices only leave as signals; the owner acts on
 * them and answers with new inputs.
 */
#include "widgets/remote/remote_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "desktop/display_fonts.h"
#include "widgets/dialogs/dialog_button.h"
#include "widgets/dialogs/dialog_fields.h"
#include "widgets/kit/palette.h"
#include "widgets/kit/qr_code_view.h"
#include "widgets/kit/styled_label.h"

namespace velmora {
namespace {

// Starts empty, to be filled later. Word wrap lets long text grow downwards within the dialog's
// width.
QLabel* line(QRgb colour, QWidget* parent) {
    QLabel* label = styledLabel({}, DisplayFonts::monospace(12, QFont::Medium),
                                QColor::fromRgba(colour), parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

RemotePanel::RemotePanel(const Inputs& inputs, QWidget* parent)
    : DialogFrame(QStringLiteral("REMOTO"), kWidth, parent) {
    setObjectName(QStringLiteral("RemotePanel"));

    auto* choices = new QGridLayout;
    choices->setHorizontalSpacing(10);
    choices->addWidget(dialogCaption(QStringLiteral("CELULAR"), this), 0, 0);
    choices->addWidget(dialogCaption(QStringLiteral("REDE"), this), 0, 1);
    m_enable = dialogButton(QStringLiteral("Desligado"), false, this);
    m_enable->setObjectName(QStringLiteral("remoteEnable"));
    // A checkable button flips itself on a click, before the owner has agreed; the next
    // setInputs() sets it to the actual state.
    m_enable->setCheckable(true);
    m_networks = dialogList(this);
    m_networks->setObjectName(QStringLiteral("remoteNetwork"));
    choices->addWidget(m_enable, 1, 0);
    choices->addWidget(m_networks, 1, 1);
    choices->setColumnStretch(0, 1);
    choices->setColumnStretch(1, 2);
    column()->addLayout(choices);

    auto* pairing = new QHBoxLayout;
    pairing->setSpacing(16);
    m_code = new QrCodeView(kQrSide, this);
    m_code->setObjectName(QStringLiteral("remoteCode"));
    pairing->addWidget(m_code, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(6);
    words->addWidget(dialogCaption(QStringLiteral("ENDEREÇO"), this));
    m_address = line(kit::kLedAmber, this);
    m_address->setObjectName(QStringLiteral("remoteAddress"));
    // Lets the address be selected and copied with the mouse.
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    words->addWidget(m_address);
    words->addWidget(dialogCaption(QStringLiteral("CONECTADOS"), this));
    m_clients = line(kit::kText, this);
    m_clients->setObjectName(QStringLiteral("remoteClients"));
    words->addWidget(m_clients);
    words->addStretch(1);
    m_renew = dialogButton(QStringLiteral("Renovar acesso"), false, this);
    m_renew->setObjectName(QStringLiteral("remoteRenew"));
    words->addWidget(m_renew);
    pairing->addLayout(words, 1);
    column()->addLayout(pairing);

    m_problem = line(kit::kAccentRed, this);
    m_problem->setObjectName(QStringLiteral("remoteProblem"));
    column()->addWidget(m_problem);
    QLabel* hint = line(kit::kMutedText, this);
    hint->setFont(DisplayFonts::monospace(11, QFont::Medium));
    hint->setText(
        QStringLiteral("Leia o código com a câmera do celular, na mesma rede do "
                       "computador. Renovar acesso desconecta todos os celulares."));
    column()->addWidget(hint);

    QPushButton* close = dialogButton(QStringLiteral("Fechar"), true, this);
    close->setObjectName(QStringLiteral("closeButton"));
    column()->addWidget(close);

    // Uses clicked, not toggled: setChecked() in setInputs() emits only toggled, so showing a
    // state never reports it back as the user's choice.
    connect(m_enable, &QPushButton::clicked, this, [this](bool on) { emit enabledChosen(on); });
    // Sent only for a choice by the user. The entry's data goes out rather than its text, because
    // the first entry's text is a caption for all networks, not a network's name.
    connect(m_networks, &QComboBox::activated, this,
            [this](int index) { emit networkChosen(m_networks->itemData(index).toString()); });
    connect(m_renew, &QPushButton::clicked, this, &RemotePanel::renewChosen);
    connect(close, &QPushButton::clicked, this, &RemotePanel::closeChosen);
    setInputs(inputs);
}

void RemotePanel::setInputs(const Inputs& inputs) {
    m_enable->setChecked(inputs.enabled);
    m_enable->setText(inputs.enabled ? QStringLiteral("Ligado") : QStringLiteral("Desligado"));
    {
        // Clearing and refilling the list changes its current index several times; no listener
        // should take that for a choice. The block ends with these braces.
        const QSignalBlocker quiet(m_networks);
        m_networks->clear();
        m_networks->addItem(QStringLiteral("Todas as redes"), QString());
        // A copy, as the remembered network may have to be added to it.
        QStringList names = inputs.networks;
        // A remembered network that is not up now stays chosen, and shows.
        if (!inputs.network.isEmpty() && !names.contains(inputs.network))
            names.append(inputs.network);
        for (const QString& name : names) m_networks->addItem(name, name);
        // findData() gives -1 for an unknown value, which max() turns into the first entry, all
        // networks. With networks A and B and B chosen, the index is 2, since that entry comes
        // before them.
        m_networks->setCurrentIndex(std::max(0, m_networks->findData(inputs.network)));
    }
    // The link is dropped as well as hidden when nothing listens, so no outdated code remains in
    // the view.
    m_code->setText(inputs.listening ? inputs.link.toUtf8() : QByteArray());
    m_code->setVisible(inputs.listening);
    // There are three states to tell apart: listening shows the addresses, one to a line with the
    // computer's name last; enabled but not listening shows a dash; switched off says so.
    if (inputs.listening) {
        QStringList shown = inputs.addresses;
        if (!inputs.hostName.isEmpty())
            shown.append(QStringLiteral("Computador: %1").arg(inputs.hostName));
        m_address->setText(shown.join(QLatin1Char('\n')));
        m_clients->setText(inputs.clients.isEmpty() ? QStringLiteral("Nenhum")
                                                    : inputs.clients.join(QLatin1Char('\n')));
    } else {
        m_address->setText(inputs.enabled ? QStringLiteral("—") : QStringLiteral("Desligado"));
        m_clients->setText(QStringLiteral("Nenhum"));
    }
    // Access can be renewed only while the remote is listening.
    m_renew->setEnabled(inputs.listening);
    m_problem->setText(inputs.problem);
    // Hidden when there is no problem, so the empty line takes no room in the column.
    m_problem->setVisible(!inputs.problem.isEmpty());
}

}  // namespace velmora
