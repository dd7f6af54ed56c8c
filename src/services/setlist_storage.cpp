#include "services/setlist_storage.h"

#include <QDateTime>

#include "platform/debug_log.h"
#include "platform/preferences_store.h"
#include "services/setlist_history.h"

namespace velmora {

std::vector<SetlistSong> SetlistStorage::load() const {
    const auto text = m_store.text(kKey);
    if (!text || text->isEmpty()) return {};
    return decode(text->toStdString());
}

bool SetlistStorage::save(const std::vector<SetlistSong>& songs, QString* error,
                          bool replacesWhole) {
    // The stored list is read and decoded once: set aside when unreadable, kept in the history
    // when readable.
    if (const auto stored = m_store.text(kKey); stored && !stored->isEmpty()) {
        const std::optional<std::vector<SetlistSong>> previous = tryDecode(stored->toStdString());
        if (!previous) {
            if (!keepUndecodableTextAside(*stored, error)) return false;
        } else {
            keepPreviousInHistory(*previous, songs, replacesWhole);
        }
    }
    return m_store.setText(kKey, QString::fromStdString(encode(songs)), error);
}

SetlistHistory SetlistStorage::history() const {
    return SetlistHistory::besidePreferences(m_store.filePath());
}

// The list about to be replaced goes into the history, unless nothing changes or there was
// nothing to lose. A history that cannot be written costs the history, never the save.
void SetlistStorage::keepPreviousInHistory(const std::vector<SetlistSong>& previous,
                                           const std::vector<SetlistSong>& songs,
                                           bool replacesWhole) {
    if (previous.empty() || previous == songs) return;
    QString problem;
    if (!history().keep(previous, m_now(), replacesWhole, &problem)) {
        logDebug(QStringLiteral("[Setlist] Previous version not kept in the history: ") + problem);
        m_historyProblem = problem.isEmpty() ? QStringLiteral("unknown error") : problem;
    }
}

// A setlist that loaded empty because its text could not be decoded would otherwise vanish with
// the first change the musician makes; its text moves to a key of its own first, so it can still
// be mended by hand. Nothing is written when that fails.
bool SetlistStorage::keepUndecodableTextAside(const QString& stored, QString* error) {
    const QString asideKey =
        QString::fromLatin1(kUndecodableKeyPrefix) +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
    if (!m_store.setText(asideKey, stored, error)) return false;
    logDebug(QStringLiteral("[Setlist] Unreadable setlist kept under ") + asideKey);
    return true;
}

std::vector<SetlistSong> SetlistStorage::decode(const std::string& text) {
    return tryDecode(text).value_or(std::vector<SetlistSong>{});
}

std::optional<std::vector<SetlistSong>> SetlistStorage::tryDecode(const std::string& text) {
    const auto value = nlohmann::ordered_json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_array()) return std::nullopt;
    std::vector<SetlistSong> songs;
    try {
        for (const auto& element : value) songs.push_back(SetlistSong::fromJson(element));
    } catch (const std::exception&) {
        // One bad song drops the whole list rather than loading a setlist with holes in it.
        return std::nullopt;
    }
    return songs;
}

std::string SetlistStorage::encode(const std::vector<SetlistSong>& songs) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& song : songs) array.push_back(song.toJson());
    return array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace velmora
