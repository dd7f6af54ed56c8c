#include "platform_services.h"

#include <exception>

#include "audio/audio_engine.h"
#include "desktop/window_manager.h"
#include "platform/debug_log.h"
#include "platform/preferences_store.h"
#include "services/click_generator.h"

namespace velmora {
namespace {

// The click is a second source of the engine's stream, so it follows the chosen device and a
// left/right split works on one interface.
ClickGenerator* clickGeneratorPlayingIn(AudioEngine& audioEngine, QObject* owner) {
    auto* generator = new ClickGenerator(owner);
    generator->setHeardTimeline(&audioEngine.heardTimeline());
    try {
        audioEngine.attachSource(generator);
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[Host] Click generator not attached to the audio engine: ") +
                 QString::fromUtf8(error.what()));
    }
    return generator;
}

}  // namespace

PlatformServices::PlatformServices(QWidget* mainWindow, AudioEngine& audioEngine)
    : m_audioEngine(audioEngine),
      m_clickGenerator(clickGeneratorPlayingIn(audioEngine, &m_owner)),
      m_preferences(new PreferencesStore({}, &m_owner)),
      m_windowManager(new WindowManager(mainWindow, &m_owner)) {}

PlatformServices::~PlatformServices() {
    // The stream may still be running: the callback must let go of the generator before the
    // owner deletes it.
    m_audioEngine.detachSource(m_clickGenerator);
    m_clickGenerator->setHeardTimeline(nullptr);
}

}  // namespace velmora
