/*
 * Stores earlier setlists as one JSON array, newest first. Nothing is cached: keep reads the file
 * through versions, then either leaves it alone or puts the new version in front, trims edits and
 * replaced lists separately and writes the whole array again. The order in the file matters, since
 * both the trimming and the test for a recent edit rely on the newest entry standing first.
 */
#include "services/setlist_history.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/atomic_file.h"

namespace velmora {
namespace {

using Json = nlohmann::ordered_json;

Json versionJson(const SetlistVersion& version) {
    Json songs = Json::array();
    for (const SetlistSong& song : version.songs) songs.push_back(song.toJson());
    Json object = Json::object();
    object["savedAt"] = version.savedAt.toUTC().toString(Qt::ISODateWithMs).toStdString();
    object["count"] = version.songs.size();
    // Written only when true; readVersion takes a missing or non-boolean value as an ordinary
    // edit.
    if (version.replaced) object["replaced"] = true;
    object["songs"] = std::move(songs);
    return object;
}

// A version that does not read whole is left out; the others stay usable.
bool readVersion(const Json& object, SetlistVersion& version) {
    // On false, `version` may be partly filled, so the caller must drop it.
    if (!object.is_object()) return false;
    const auto savedAt = object.find("savedAt");
    const auto songs = object.find("songs");
    if (savedAt == object.end() || !savedAt->is_string() || songs == object.end() ||
        !songs->is_array())
        return false;
    version.savedAt = QDateTime::fromString(QString::fromStdString(savedAt->get<std::string>()),
                                            Qt::ISODateWithMs);
    if (!version.savedAt.isValid()) return false;
    const auto replaced = object.find("replaced");
    version.replaced = replaced != object.end() && replaced->is_boolean() && replaced->get<bool>();
    try {
        for (const Json& song : *songs) version.songs.push_back(SetlistSong::fromJson(song));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

SetlistHistory SetlistHistory::besidePreferences(const QString& preferencesPath) {
    return SetlistHistory(
        QFileInfo(preferencesPath).absoluteDir().filePath(QString::fromLatin1(kFileName)));
}

std::vector<SetlistVersion> SetlistHistory::versions() const {
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    const Json list = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (list.is_discarded() || !list.is_array()) return {};
    std::vector<SetlistVersion> versions;
    for (const Json& object : list) {
        // A fresh one for each entry, because readVersion appends to its songs.
        SetlistVersion version;
        if (readVersion(object, version)) versions.push_back(std::move(version));
        // Entries that could not be read do not count towards these 40.
        if (versions.size() == static_cast<std::size_t>(kKept + kKeptReplaced)) break;
    }
    return versions;
}

bool SetlistHistory::keep(const std::vector<SetlistSong>& songs, const QDateTime& savedAt,
                          bool replaced, QString* error) {
    // In the test below, an edit 179 seconds after the newest one adds nothing and one at 180 is
    // kept. The stored time does not move on, so edits at 10:00, 10:02 and 10:04 keep the first
    // and the last. A clock set back gives a negative difference, which would also be under the
    // limit; the comparison of the two times lets such an edit be kept.
    std::vector<SetlistVersion> kept = versions();
    // The newest edit version already holds the list from before this run of edits.
    if (!replaced && !kept.empty() && !kept.front().replaced &&
        kept.front().savedAt.secsTo(savedAt.toUTC()) < kEditBurstSeconds &&
        kept.front().savedAt <= savedAt.toUTC())
        return true;
    kept.insert(kept.begin(), SetlistVersion{savedAt.toUTC(), songs, replaced});
    int edits = 0;
    int replacedLists = 0;
    Json list = Json::array();
    for (const SetlistVersion& version : kept) {
        // Each kind has its own count, and the newest come first: the 31st edit is dropped, while
        // a replaced list behind it still fits if it is among the first 10 of its kind.
        const bool fits = version.replaced ? ++replacedLists <= kKeptReplaced : ++edits <= kKept;
        if (fits) list.push_back(versionJson(version));
    }
    return AtomicFile::write(
        m_filePath,
        QByteArray::fromStdString(list.dump(-1, ' ', false, Json::error_handler_t::replace)),
        error);
}

}  // namespace velmora
