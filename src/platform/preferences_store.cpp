/*
 * Keeps every setting as a member of one JSON object on disk. Nothing is cached: each getter reads
 * and parses the file again, and each setter reads it, changes one key and replaces the whole
 * file. The three setters share write(), which also deals with a file that cannot be parsed. A
 * getter never changes the file.
 */
#include "platform/preferences_store.h"

#include <cmath>
#include <limits>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/debug_log.h"

namespace velmora {
namespace {

QString defaultStorePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Velmora/preferences.json";
}

}  // namespace

PreferencesStore::PreferencesStore(QString filePath, QObject* parent)
    : QObject(parent), m_filePath(filePath.isEmpty() ? defaultStorePath() : std::move(filePath)) {
    // A file left readable by others (an older version, a copy) holds the remote's token: it
    // is made its owner's alone now, not at the first write, which may never come.
    constexpr QFileDevice::Permissions kOwnerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(m_filePath);
    // Qt reports the current user's access as ReadUser and WriteUser beside the owner's bits, so
    // both are masked out; otherwise a file of mode 0600 would look too open. One of mode 0644
    // still shows its group and other bits and is tightened.
    if (file.exists() &&
        (file.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) !=
            0 &&
        !file.setPermissions(kOwnerOnly))
        logDebug(QStringLiteral("[Preferences] Could not make %1 its owner's alone: %2")
                     .arg(m_filePath, file.errorString()));
}

// Fills `values` only when the result is ok; otherwise the caller's object stays as it was, which
// write() relies on to start from an empty one.
PreferencesStore::ReadState PreferencesStore::read(QJsonObject& values, QString* problem) const {
    // Kept apart from unreadable, so that a first write creates the file instead of trying to move
    // one aside.
    if (!QFileInfo::exists(m_filePath)) return ReadState::missing;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem) *problem = file.errorString();
        return ReadState::unreadable;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (problem) *problem = parseError.errorString();
        return ReadState::unreadable;
    }
    values = document.object();
    return ReadState::ok;
}

std::optional<QString> PreferencesStore::text(const QString& key) const {
    QJsonObject values;
    if (read(values) != ReadState::ok) return std::nullopt;
    // A missing key gives an undefined value, which fails the type test below just as another type
    // does.
    const QJsonValue value = values.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

std::optional<bool> PreferencesStore::boolean(const QString& key) const {
    QJsonObject values;
    if (read(values) != ReadState::ok) return std::nullopt;
    const QJsonValue value = values.value(key);
    if (!value.isBool()) return std::nullopt;
    return value.toBool();
}

std::optional<int> PreferencesStore::integer(const QString& key) const {
    QJsonObject values;
    if (read(values) != ReadState::ok) return std::nullopt;
    const QJsonValue value = values.value(key);
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::floor(number) ||
        number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

bool PreferencesStore::setInteger(const QString& key, int value, QString* error) {
    return write(key, value, error);
}

bool PreferencesStore::setText(const QString& key, const QString& value, QString* error) {
    return write(key, value, error);
}

bool PreferencesStore::setBoolean(const QString& key, bool value, QString* error) {
    return write(key, value, error);
}

// After a missing or set-aside file, `values` is empty, so the new file holds this key alone; the
// earlier content remains only in the file set aside.
bool PreferencesStore::write(const QString& key, const QJsonValue& value, QString* error) {
    QJsonObject values;
    QString problem;
    if (read(values, &problem) == ReadState::unreadable) {
        // Keep what could not be read for a person to recover, instead of writing over it.
        const QString aside = m_filePath + ".unreadable-" +
                              QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmsszzz");
        // QFile::rename does not replace an existing file, so a name already taken fails too. The
        // write is then given up and the unreadable file stays in place.
        if (!QFile::rename(m_filePath, aside)) {
            if (error) {
                *error =
                    QStringLiteral("The preferences file %1 cannot be read (%2) or moved aside")
                        .arg(m_filePath, problem);
            }
            return false;
        }
        logDebug(
            QStringLiteral("[Preferences] Unreadable file moved to %1: %2").arg(aside, problem));
    }
    values.insert(key, value);
    // The result is not checked here: without the folder, the open below fails and reports the
    // error.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // The bytes go to a temporary file until commit(), which must come last. If an earlier step
    // fails, the QSaveFile is destroyed uncommitted and the old file stays.
    QSaveFile file(m_filePath);
    // The file keeps secrets (the remote's token): readable by its owner only, from the moment
    // it takes the old one's place.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(QJsonDocument(values).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        if (error) {
            *error = QStringLiteral("Could not write the preferences file %1: %2")
                         .arg(m_filePath, file.errorString());
        }
        return false;
    }
    return true;
}

}  // namespace velmora
