#include "native_services.h"

#include "app/native_service_keys.h"
#include "platform/native_registry.h"
#include "platform/preferences_store.h"
#include "platform/screen_info.h"
#include "platform/window_manager.h"

namespace velmora {

NativeServices::NativeServices(QWidget* mainWindow) : m_mainWindow(mainWindow) {}

NativeServices::~NativeServices() = default;

void NativeServices::registerAll(NativeRegistry& registry) {
    registry.addEmpty(keys::kClickGenerator, QStringLiteral("no click generator in this build yet"));
    registry.add(keys::kScreenInfo, new ScreenInfo(&m_owner));
    registry.add(keys::kPreferencesStore, new PreferencesStore({}, &m_owner));
    registry.add(keys::kWindowManager, new WindowManager(m_mainWindow, &m_owner));
}

}  // namespace velmora
