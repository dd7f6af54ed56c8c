#pragma once

#include <QObject>
#include <QWidget>

#include "desktop/app_context.h"

namespace velmora {

class AudioEngine;
class ClickGenerator;
class ScreenInfo;

// The platform services, built once by main and alive for the whole program: the metronome
// click generator, the screen information service, the preferences store and the window
// manager, in that order.
class PlatformServices {
  public:
    // `audioEngine` must outlive this object: the click generator plays inside its stream.
    PlatformServices(QWidget* mainWindow, AudioEngine& audioEngine);
    ~PlatformServices();
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    // What the application reaches of them.
    HostServices forApplication() const;

  private:
    QObject m_owner;  // parent of every service, so they go together
    AudioEngine& m_audioEngine;
    ClickGenerator* m_clickGenerator;
    ScreenInfo* m_screenInfo;
    PreferencesStore* m_preferences;
    WindowManager* m_windowManager;
};

}  // namespace velmora
