#include "native_services.h"

#include <exception>

#include "app/native_service_keys.h"
#include "audio/audio_engine.h"
#include "audio/click_generator.h"
#include "platform/debug_log.h"
#include "platform/native_registry.h"
#include "platform/preferences_store.h"
#include "platform/screen_info.h"
#include "platform/window_manager.h"

namespace velmora {

NativeServices::NativeServices(QWidget* mainWindow, AudioEngine& audioEngine)
    : m_mainWindow(mainWindow), m_audioEngine(audioEngine) {}

NativeServices::~NativeServices() {
    // The stream may still be running: the callback must let go of the generator before the
    // owner deletes it.
    if (m_clickGenerator != nullptr) {
        m_audioEngine.detachSource(m_clickGenerator);
        m_clickGenerator->setOutputClock(nullptr);
    }
}

void NativeServices::registerAll(NativeRegistry& registry) {
    // The click is a second source of the engine's stream, so it follows the chosen device and
    // a left/right split works on one interface.
    m_clickGenerator = new ClickGenerator(&m_owner);
    m_clickGenerator->setOutputClock(&m_audioEngine);
    try {
        m_audioEngine.attachSource(m_clickGenerator);
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[Host] Click generator not attached to the audio engine: ") +
                 QString::fromUtf8(error.what()));
    }
    registry.add(keys::kClickGenerator, m_clickGenerator);
    registry.add(keys::kScreenInfo, new ScreenInfo(&m_owner));
    registry.add(keys::kPreferencesStore, new PreferencesStore({}, &m_owner));
    registry.add(keys::kWindowManager, new WindowManager(m_mainWindow, &m_owner));
}

}  // namespace velmora
