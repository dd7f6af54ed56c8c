#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/native_registry.h"
#include "platform/path_provider.h"
#include "platform/preferences_store.h"

namespace velmora {

class AudioEngine;
class WindowManager;

// The application object: what the screens reach the host's services through. Created by the
// host before the application library starts and alive until the program ends. UI thread only.
class AppContext {
public:
    AppContext(NativeRegistry& registry, QWidget* hostView, AudioEngine& audioEngine)
        : m_registry(registry), m_hostView(hostView), m_audioEngine(audioEngine) {}

    NativeRegistry& registry() { return m_registry; }
    // The container inside the main window that holds the application's root.
    QWidget* hostView() const { return m_hostView; }

    // Application-side halves bound by PluginRegistrant; nullptr until bound.
    PathProvider* pathProvider() const { return m_pathProvider; }
    PreferencesStore* preferences() const { return m_preferences; }
    void bindPathProvider(PathProvider* provider) { m_pathProvider = provider; }
    void bindPreferences(PreferencesStore* store) { m_preferences = store; }

    WindowManager* windowManager() const;
    // The program's one audio engine, owned by the host; the main screen starts and stops it.
    AudioEngine& audioEngine() { return m_audioEngine; }

private:
    NativeRegistry& m_registry;
    QPointer<QWidget> m_hostView;
    AudioEngine& m_audioEngine;
    QPointer<PathProvider> m_pathProvider;
    QPointer<PreferencesStore> m_preferences;
};

}  // namespace velmora
