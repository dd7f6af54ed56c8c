/*
 * Creates the path provider and takes the preferences store from the host's services, each inside
 * guarded(), so that a failure of one does not keep the other from being bound.
 */
#include "app/service_binder.h"

#include <stdexcept>

#include "desktop/app_context.h"
#include "platform/debug_log.h"
#include "platform/path_provider.h"
#include "platform/preferences_store.h"

namespace velmora {

void ServiceBinder::guarded(const QString& serviceName, const std::function<void()>& binding) {
    try {
        binding();
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("`%1` threw an error: %2. The app may not function as expected "
                                "until you remove this plugin from CMakeLists.txt")
                     .arg(serviceName, QString::fromUtf8(error.what())));
    }
}

void ServiceBinder::bindAll(AppContext& context) {
    guarded(QStringLiteral("PathProvider"),
            [&] { context.bindPathProvider(new PathProvider(context.hostView())); });
    guarded(QStringLiteral("PreferencesStore"), [&] {
        PreferencesStore* store = context.host().preferences;
        // A missing store becomes an exception, so guarded() logs it and bindPreferences() is not
        // called with null.
        if (!store) throw std::runtime_error("the program provided no preferences store");
        context.bindPreferences(store);
    });
}

}  // namespace velmora
