#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

namespace velmora {

// The key-value preferences store: one small JSON file in the user's config folder
// (XDG_CONFIG_HOME honoured). A write returns only once the new file is on disk; the file is
// replaced atomically (written beside it, synced, renamed), so a crash at any moment leaves
// either the old or the new content, and no lock file is involved that a crash could leave
// behind. A file that cannot be read is moved aside, never overwritten, before the next write.
// UI thread only.
class PreferencesStore : public QObject {
    Q_OBJECT
  public:
    // `filePath` empty: the platform's default location for the program.
    explicit PreferencesStore(QString filePath = {}, QObject* parent = nullptr);

    QString filePath() const { return m_filePath; }

    // Absent when the key is missing, holds another type, or the file cannot be read.
    std::optional<QString> text(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    // A whole JSON number that fits an int.
    std::optional<int> integer(const QString& key) const;

    // False with a readable message in `error` when the value did not reach the disk.
    bool setText(const QString& key, const QString& value, QString* error = nullptr);
    bool setBoolean(const QString& key, bool value, QString* error = nullptr);
    bool setInteger(const QString& key, int value, QString* error = nullptr);

  private:
    enum class ReadState { missing, ok, unreadable };
    ReadState read(QJsonObject& values, QString* problem = nullptr) const;
    bool write(const QString& key, const QJsonValue& value, QString* error);

    QString m_filePath;
};

}  // namespace velmora
