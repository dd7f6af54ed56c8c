/*
 * Runs each binding through guarded(), so one that throws costs its own service and the next one
 * still gets its turn. A service that could not be bound stays nullptr in the context.
 */
#include "app/plugin_registrant.h"

#include <stdexcept>

#include "app/app_context.h"
#include "app/native_service_keys.h"
#include "platform/debug_log.h"
#include "platform/path_provider.h"
#include "platform/preferences_store.h"

namespace velmora {

void PluginRegistrant::guarded(const QString& pluginName,
                               const std::function<void()>& registration) {
    try {
        // Only exceptions derived from std::exception end here; others pass on to the caller.
        registration();
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("`%1` threw an error: %2. The app may not function as expected "
                                "until you remove this plugin from CMakeLists.txt")
                     .arg(pluginName, QString::fromUtf8(error.what())));
    }
}

void PluginRegistrant::registerAll(AppContext& context) {
    guarded(QStringLiteral("PathProvider"), [&] {
        context.bindPathProvider(new PathProvider(context.hostView()));
    });
    guarded(QStringLiteral("PreferencesStore"), [&] {
        auto* store = context.registry().find<PreferencesStore>(keys::kPreferencesStore);
        // Thrown so that a missing store takes the same path through guarded() as a failing
        // registration.
        if (!store) throw std::runtime_error("the host registered no preferences store");
        context.bindPreferences(store);
    });
}

}  // namespace velmora
