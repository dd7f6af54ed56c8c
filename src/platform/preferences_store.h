#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace velmora {

// The key-value preferences store (an INI file under the user's config folder, XDG_CONFIG_HOME
// honoured). A write returns only once the value is on disk; QSettings replaces the file
// atomically, so a crash leaves either the old or the new content. UI thread only.
class PreferencesStore : public QObject {
    Q_OBJECT
public:
    // `filePath` empty: the platform's default location for the program.
    explicit PreferencesStore(QString filePath = {}, QObject* parent = nullptr);

    QString filePath() const { return m_filePath; }

    // Absent when the key is missing or the file cannot be read.
    std::optional<QString> text(const QString& key) const;
    // Absent when the key is missing or does not hold a boolean.
    std::optional<bool> boolean(const QString& key) const;

    // False with a readable message in `error` when the value did not reach the disk.
    bool setText(const QString& key, const QString& value, QString* error = nullptr);
    bool setBoolean(const QString& key, bool value, QString* error = nullptr);

private:
    bool write(const QString& key, const QVariant& value, QString* error);

    QString m_filePath;
};

}  // namespace velmora
