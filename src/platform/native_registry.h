#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <map>

namespace velmora {

// Where the host binds its native services (click generator, screen information, preferences
// store, window manager) for the application library to find. One per program, owned by the
// host; UI thread only. A key whose service is missing is looked up as nullptr.
class NativeRegistry {
public:
    // Binds `service` under `key` (the service's class name) and records the order.
    void add(const QString& key, QObject* service);
    // Records a slot whose service the program does not have yet; it stays empty.
    void addEmpty(const QString& key, const QString& reason);

    template <typename T>
    T* find(const QString& key) const {
        const auto it = m_services.find(key);
        return it == m_services.end() ? nullptr : qobject_cast<T*>(it->second.data());
    }

    // Keys in the order they were registered.
    QStringList registrationOrder() const { return m_order; }

private:
    std::map<QString, QPointer<QObject>> m_services;
    QStringList m_order;
};

}  // namespace velmora
