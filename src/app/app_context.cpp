/*
 * Looks the window manager up in the registry on each call instead of keeping a pointer to it.
 */
#include "app/app_context.h"

#include "app/native_service_keys.h"
#include "platform/path_provider.h"
#include "platform/preferences_store.h"
#include "platform/window_manager.h"

namespace velmora {

WindowManager* AppContext::windowManager() const {
    return m_registry.find<WindowManager>(keys::kWindowManager);
}

}  // namespace velmora
