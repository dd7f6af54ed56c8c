#pragma once

#include <QObject>
#include <QWidget>

namespace velmora {

class AudioEngine;
class ClickGenerator;
class PreferencesStore;
class WindowManager;

// What the platform gives the program, built once by main and alive for the whole program:
// the metronome click generator playing inside the engine's stream, the preferences store and
// the window manager, in that order.
class PlatformServices {
  public:
    // `audioEngine` must outlive this object: the click generator plays inside its stream.
    PlatformServices(QWidget* mainWindow, AudioEngine& audioEngine);
    ~PlatformServices();
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    ClickGenerator* clickGenerator() const { return m_clickGenerator; }
    PreferencesStore& preferences() const { return *m_preferences; }
    WindowManager* windowManager() const { return m_windowManager; }

  private:
    QObject m_owner;  // parent of every service, so they go together
    AudioEngine& m_audioEngine;
    ClickGenerator* m_clickGenerator;
    PreferencesStore* m_preferences;
    WindowManager* m_windowManager;
};

}  // namespace velmora
