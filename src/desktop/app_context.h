#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/preferences_store.h"
#include "session/stage_services.h"
#include "stage/stage.h"

namespace velmora {

class WindowManager;

// What the screens reach the program through: the view they live in, the stage main built over
// the one audio engine, and the window manager (absent in a test). Created by main
// before the application starts and alive until the program ends. UI thread only.
class AppContext {
  public:
    AppContext(QWidget* hostView, Stage& stage, WindowManager* windowManager = nullptr)
        : m_hostView(hostView), m_stage(stage), m_windowManager(windowManager) {}

    // The container inside the main window that holds the application's root.
    QWidget* hostView() const { return m_hostView; }
    Stage& stage() { return m_stage; }
    PreferencesStore& preferences() { return m_stage.services().preferences(); }
    WindowManager* windowManager() const { return m_windowManager; }

  private:
    QPointer<QWidget> m_hostView;
    Stage& m_stage;
    WindowManager* m_windowManager;
};

}  // namespace velmora
