#pragma once

#include <QString>
#include <functional>

namespace velmora {

class AppContext;

// Binds the application-side halves of the path lookup and the preferences store, in that
// order, each in its own guard: a failure writes one debug line and the start goes on.
class ServiceBinder {
  public:
    static void bindAll(AppContext& context);

    // Runs one binding; public so the guard and its line can be tested.
    static void guarded(const QString& serviceName, const std::function<void()>& binding);
};

}  // namespace velmora
