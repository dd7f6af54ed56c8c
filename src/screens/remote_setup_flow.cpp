/*
 * Keeps the header chip and an open panel in step with the remote. State flows one way, from the
 * remote through inputs() to both, while the panel's choices go straight to the remote's slots and
 * come back only through its `changed` signal.
 */
#include "screens/remote_setup_flow.h"

#include "stage/stage_remote.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/kit/status_chip.h"

namespace velmora {

RemoteSetupFlow::RemoteSetupFlow(QWidget* screen, StatusChip& chip, StageRemote& remote,
                                 QObject* parent)
    : QObject(parent), m_screen(screen), m_chip(chip), m_remote(remote) {
    connect(&m_chip, &StatusChip::clicked, this, &RemoteSetupFlow::open);
    connect(&m_remote, &StageRemote::changed, this, &RemoteSetupFlow::refresh);
    // Sets the lamp once at the start, since `changed` tells only of later changes.
    refresh();
}

RemotePanel::Inputs RemoteSetupFlow::inputs() const {
    RemotePanel::Inputs inputs;
    inputs.enabled = m_remote.enabled();
    inputs.listening = m_remote.listening();
    inputs.networks = StageRemote::interfaceNames();
    inputs.network = m_remote.interfaceName();
    const QStringList links = m_remote.links();
    // The panel takes a single link, so the first is used; an empty list gives an empty string, as
    // first() needs an element.
    inputs.link = links.isEmpty() ? QString() : links.first();
    inputs.addresses = m_remote.addresses();
    inputs.hostName = m_remote.hostName();
    inputs.problem = m_remote.problem();
    inputs.clients = m_remote.clients();
    return inputs;
}

void RemoteSetupFlow::refresh() {
    m_chip.setListening(m_remote.listening());
    if (m_panel) m_panel->setInputs(inputs());
}

void RemoteSetupFlow::open() {
    // A second click on the chip while the panel is open does nothing.
    if (!m_screen || m_panel) return;
    auto* panel = new RemotePanel(inputs());
    m_panel = panel;
    ModalOverlay* overlay = ModalOverlay::open(m_screen, panel, true);
    const QPointer<ModalOverlay> guard(overlay);
    connect(panel, &RemotePanel::enabledChosen, &m_remote, &StageRemote::setEnabled);
    connect(panel, &RemotePanel::networkChosen, &m_remote, &StageRemote::chooseInterface);
    connect(panel, &RemotePanel::renewChosen, &m_remote, &StageRemote::renewToken);
    connect(panel, &RemotePanel::closeChosen, this, [guard] {
        if (guard) guard->dismiss();
    });
}

}  // namespace velmora
