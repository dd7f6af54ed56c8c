#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/path_provider.h"
#include "platform/preferences_store.h"

namespace velmora {

class AudioController;
class ClickGeneratorCommands;
class WindowManager;

// The platform's services as the program's main built them; any may be absent in a test.
struct HostServices {
    ClickGeneratorCommands* clickGenerator = nullptr;
    PreferencesStore* preferences = nullptr;
    WindowManager* windowManager = nullptr;
};

// The application object: what the screens reach the program's services through. Created by
// the program's main before the application starts and alive until the program ends. UI thread
// only.
class AppContext {
  public:
    AppContext(QWidget* hostView, AudioController& audio, HostServices host = {})
        : m_hostView(hostView), m_audio(audio), m_host(host) {}

    // The container inside the main window that holds the application's root.
    QWidget* hostView() const { return m_hostView; }
    const HostServices& host() const { return m_host; }

    // The application's own halves, bound by ServiceBinder; nullptr until bound.
    PathProvider* pathProvider() const { return m_pathProvider; }
    PreferencesStore* preferences() const { return m_preferences; }
    void bindPathProvider(PathProvider* provider) { m_pathProvider = provider; }
    void bindPreferences(PreferencesStore* store) { m_preferences = store; }

    WindowManager* windowManager() const { return m_host.windowManager; }
    ClickGeneratorCommands* clickGenerator() const { return m_host.clickGenerator; }
    // The UI thread's side of the program's one audio engine, both owned by main; the main
    // screen starts and stops the engine through it.
    AudioController& audioController() { return m_audio; }

  private:
    QPointer<QWidget> m_hostView;
    AudioController& m_audio;
    HostServices m_host;
    QPointer<PathProvider> m_pathProvider;
    QPointer<PreferencesStore> m_preferences;
};

}  // namespace velmora
