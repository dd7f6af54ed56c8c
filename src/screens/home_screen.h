#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "session/stage_session.h"
#include "widgets/stage/stage_view.h"

namespace velmora {

class AppContext;
class MetronomePanel;
class MixerPanel;
class PadPanel;
class SetlistBar;
class SetlistFileFlow;
class SettingsFlow;
class MidiControl;
class MidiSetupFlow;
class RemoteSetupFlow;
class Stage;
class StageLink;
class StageRemote;
class StageMidiOut;
class StatusChip;

// The main screen: header, the METRONOME / PAD / MIXER modules and the setlist bar, all drawn
// from the stage's fields after every change; it binds to the stage the program built and owns
// none of it. The stage starts (engine, devices, catalogue, inputs) only after the screen's
// first frame. Holds the keyboard focus for the stage keys
// (Space, Escape, Left, Right) and takes it back on any click no control uses. UI thread only.
class HomeScreen : public QWidget {
    Q_OBJECT
  public:
    explicit HomeScreen(AppContext& context, QWidget* parent = nullptr);
    ~HomeScreen() override;

    StageSession& state() { return *m_state; }
    MetronomePanel* metronomePanel() const { return m_metronomePanel; }
    PadPanel* padPanel() const { return m_padPanel; }
    MixerPanel* mixerPanel() const { return m_mixerPanel; }
    SetlistBar* setlistBar() const { return m_setlistBar; }
    SetlistFileFlow& setlistFiles() { return *m_setlistFiles; }
    MidiControl& midi();
    MidiSetupFlow& midiSetup() { return *m_midiSetup; }
    RemoteSetupFlow& remoteSetup() { return *m_remoteSetup; }
    StageRemote& remote();
    StageLink& link();
    StageMidiOut& midiOut();
    SettingsFlow& settings() { return *m_settings; }
    QWidget* modulesArea() const { return m_modulesArea; }
    StageView* stageView() const { return m_stageView; }

    // "PALCO" and F10: the modules give way to the stage view's large type, and back.
    void toggleStageView();

    // Opens the save dialog over the screen (the setlist bar's add button).
    void showSaveModal();
    void showAbout();

  signals:
    // The PAD module's "Baixar sons": the application root opens the download screen.
    void soundsDownloadRequested();

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void refreshMetronome();
    void refreshPad();
    void refreshMixer();
    void refreshSetlist();
    void bindPanels();
    SongRef songAt(int position) const;
    void rebuildBeat();
    QWidget* buildModules();
    void toggleFullScreen();
    StageView::Inputs stageViewInputs() const;
    void refreshStageView();

    Stage* m_stage = nullptr;
    StageSession* m_state = nullptr;
    MetronomePanel* m_metronomePanel = nullptr;
    PadPanel* m_padPanel = nullptr;
    MixerPanel* m_mixerPanel = nullptr;
    SetlistBar* m_setlistBar = nullptr;
    SetlistFileFlow* m_setlistFiles = nullptr;
    MidiSetupFlow* m_midiSetup = nullptr;
    RemoteSetupFlow* m_remoteSetup = nullptr;
    SettingsFlow* m_settings = nullptr;
    QWidget* m_modulesArea = nullptr;
    StageView* m_stageView = nullptr;
    StatusChip* m_stageChip = nullptr;
    bool m_shown = false;
    bool m_started = false;
};

}  // namespace velmora
