/*
 * Binds services to keys and logs empty slots. Registering a key again replaces its service but
 * lists the key twice in the order.
 */
#include "platform/native_registry.h"

#include "platform/debug_log.h"

namespace velmora {

void NativeRegistry::add(const QString& key, QObject* service) {
    m_services[key] = service;
    m_order << key;
}

void NativeRegistry::addEmpty(const QString& key, const QString& reason) {
    m_services[key] = nullptr;
    m_order << key;
    logDebug(QStringLiteral("[Host] %1 not registered: %2").arg(key, reason));
}

}  // namespace velmora
