/*
 * Gathers settings from the session, the shared tempo and the stored preferences into one set of
 * inputs for the dialog and the LINK chip. Changes in the session or link arrive as signals and
 * end in refresh(), which updates both. Only the stage flash is kept here; the dialog's other
 * choices go directly to their owners.
 */
#include "screens/settings_flow.h"

#include "platform/preferences_store.h"
#include "session/stage_session.h"
#include "stage/stage_link.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/kit/status_chip.h"

namespace velmora {

SettingsFlow::SettingsFlow(QWidget* screen, StatusChip& settingsChip, StatusChip& linkChip,
                           StageSession& session, StageLink* link, PreferencesStore& preferences,
                           QObject* parent)
    : QObject(parent),
      m_screen(screen),
      m_linkChip(linkChip),
      m_session(session),
      m_link(link),
      m_preferences(preferences),
      m_stageFlash(preferences.boolean(QString::fromLatin1(kFlashKey)).value_or(false)) {
    // Both chips open the same dialog. The link may be null, so its signal is connected only when
    // it exists.
    connect(&settingsChip, &StatusChip::clicked, this, &SettingsFlow::open);
    connect(&m_linkChip, &StatusChip::clicked, this, &SettingsFlow::open);
    connect(&m_session, &StageSession::transitionsChanged, this, &SettingsFlow::refresh);
    if (m_link) connect(m_link, &StageLink::changed, this, &SettingsFlow::refresh);
    refresh();
}

SettingsDialog::Inputs SettingsFlow::inputs() const {
    SettingsDialog::Inputs inputs;
    inputs.transitions = m_session.transitions();
    // `link` stays empty when there is no link or it is not available, and refresh() then hides
    // the chip.
    if (m_link && m_link->available())
        inputs.link =
            SettingsDialog::LinkInputs{m_link->enabled(), m_link->peers(), m_link->startStopSync()};
    inputs.stageFlash = m_stageFlash;
    return inputs;
}

void SettingsFlow::refresh() {
    const SettingsDialog::Inputs now = inputs();
    const bool linkOn = now.link && now.link->on;
    m_linkChip.setVisible(linkOn);
    m_linkChip.setListening(linkOn);
    if (now.link) m_linkChip.setLabel(SettingsDialog::linkLabel(*now.link));
    if (m_dialog) m_dialog->setInputs(now);
}

void SettingsFlow::setStageFlash(bool on) {
    // An unchanged value is neither stored nor announced again.
    if (on == m_stageFlash) return;
    m_stageFlash = on;
    // A preference that cannot be written still holds for this run.
    (void)m_preferences.setBoolean(QString::fromLatin1(kFlashKey), on);
    // m_stageFlash is already set, so the dialog and the signal's receivers both see the new
    // value.
    refresh();
    emit stageFlashChanged(on);
}

void SettingsFlow::open() {
    if (!m_screen || m_dialog) return;
    auto* dialog = new SettingsDialog(inputs());
    m_dialog = dialog;
    // Held weakly, because the overlay may be gone before closeChosen arrives.
    const QPointer<ModalOverlay> overlay(ModalOverlay::open(m_screen, dialog, true));
    connect(dialog, &SettingsDialog::transitionsProposed, &m_session,
            &StageSession::setTransitions);
    if (m_link) {
        connect(dialog, &SettingsDialog::linkToggled, m_link, &StageLink::setEnabled);
        connect(dialog, &SettingsDialog::linkStartStopToggled, m_link,
                &StageLink::setStartStopSync);
    }
    connect(dialog, &SettingsDialog::stageFlashToggled, this, &SettingsFlow::setStageFlash);
    connect(dialog, &SettingsDialog::closeChosen, this, [overlay] {
        if (overlay) overlay->dismiss();
    });
}

}  // namespace velmora
