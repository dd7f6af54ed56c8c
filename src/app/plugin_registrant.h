#pragma once

#include <QString>
#include <functional>

namespace velmora {

class AppContext;

// Binds the application-side halves of the path lookup and the preferences store, in that
// order, each in its own guard: a failure writes one debug line and the start goes on.
class PluginRegistrant {
public:
    static void registerAll(AppContext& context);

    // Runs one registration; public so the guard and its line can be tested.
    static void guarded(const QString& pluginName, const std::function<void()>& registration);
};

}  // namespace velmora
