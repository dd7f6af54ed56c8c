#pragma once

#include <QObject>
#include <QPointer>

#include "widgets/dialogs/settings_dialog.h"

class QWidget;

namespace velmora {

class PreferencesStore;
class StageLink;
class StageSession;
class StatusChip;

// The rig's settings from the main screen's header: "AJUSTES" opens the settings dialog over
// the screen, and the LINK chip, shown while the shared tempo is on, carries its peer count
// and opens the same dialog. Holds the stage view's downbeat flash, stored under kFlashKey.
// UI thread.
class SettingsFlow : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kFlashKey = "stage_flash";

    SettingsFlow(QWidget* screen, StatusChip& settingsChip, StatusChip& linkChip,
                 StageSession& session, StageLink* link, PreferencesStore& preferences,
                 QObject* parent = nullptr);

    void open();
    bool stageFlash() const { return m_stageFlash; }
    // The dialog while it is open.
    SettingsDialog* dialog() const { return m_dialog; }

  signals:
    void stageFlashChanged(bool on);

  private:
    SettingsDialog::Inputs inputs() const;
    void refresh();
    void setStageFlash(bool on);

    QPointer<QWidget> m_screen;
    StatusChip& m_linkChip;
    StageSession& m_session;
    QPointer<StageLink> m_link;
    PreferencesStore& m_preferences;
    QPointer<SettingsDialog> m_dialog;
    bool m_stageFlash = false;
};

}  // namespace velmora
