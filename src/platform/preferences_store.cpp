#include "platform/preferences_store.h"

#include <QSettings>
#include <QStandardPaths>

namespace velmora {
namespace {

QString defaultStorePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Velmora/Velmora.conf";
}

QString describe(QSettings::Status status, const QString& path) {
    switch (status) {
        case QSettings::AccessError:
            return QStringLiteral("Could not write the preferences file %1").arg(path);
        case QSettings::FormatError:
            return QStringLiteral("The preferences file %1 is damaged").arg(path);
        case QSettings::NoError: break;
    }
    return {};
}

}  // namespace

PreferencesStore::PreferencesStore(QString filePath, QObject* parent)
    : QObject(parent), m_filePath(filePath.isEmpty() ? defaultStorePath() : std::move(filePath)) {}

std::optional<QString> PreferencesStore::text(const QString& key) const {
    QSettings settings(m_filePath, QSettings::IniFormat);
    const QVariant value = settings.value(key);
    if (!value.isValid()) return std::nullopt;
    return value.toString();
}

std::optional<bool> PreferencesStore::boolean(const QString& key) const {
    QSettings settings(m_filePath, QSettings::IniFormat);
    const QVariant value = settings.value(key);
    if (!value.isValid()) return std::nullopt;
    const QString text = value.toString();
    if (text == QLatin1String("true")) return true;
    if (text == QLatin1String("false")) return false;
    return std::nullopt;
}

bool PreferencesStore::setText(const QString& key, const QString& value, QString* error) {
    return write(key, value, error);
}

bool PreferencesStore::setBoolean(const QString& key, bool value, QString* error) {
    return write(key, value, error);
}

bool PreferencesStore::write(const QString& key, const QVariant& value, QString* error) {
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
    if (settings.status() == QSettings::NoError) return true;
    if (error) *error = describe(settings.status(), m_filePath);
    return false;
}

}  // namespace velmora
