#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "models/setlist_song.h"

namespace velmora {

class PreferencesStore;
class SetlistHistory;

// Keeps the whole setlist as one compact JSON array under "pad_setlist". UI thread only.
class SetlistStorage {
  public:
    explicit SetlistStorage(PreferencesStore& store) : m_store(store) {}

    // The stored songs in order; an empty list when nothing or nothing readable is stored.
    // An unreadable value is left untouched; the next save moves it under its own key.
    std::vector<SetlistSong> load() const;

    // Replaces the stored setlist, first keeping an undecodable stored text under
    // "pad_setlist_unreadable_<UTC time>"; true once the store has it on disk, false with a
    // readable message in `error` otherwise.
    // `replacesWhole`: an import or a restore puts `songs` in place of the list, which the
    // history then keeps apart from the edits. A history that cannot be written costs neither
    // the save nor its result: it is told by takeHistoryProblem.
    bool save(const std::vector<SetlistSong>& songs, QString* error = nullptr,
              bool replacesWhole = false);
    // Why the history could not keep the list the last save replaced; empty when it could.
    QString takeHistoryProblem() { return std::exchange(m_historyProblem, QString()); }
    // The clock saves take their time from (tests set another).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Where every save keeps the list it replaces (beside the preferences file).
    SetlistHistory history() const;

    static constexpr const char* kKey = "pad_setlist";
    static constexpr const char* kUndecodableKeyPrefix = "pad_setlist_unreadable_";

    static std::vector<SetlistSong> decode(const std::string& text);
    static std::string encode(const std::vector<SetlistSong>& songs);

  private:
    static std::optional<std::vector<SetlistSong>> tryDecode(const std::string& text);
    bool keepUndecodableTextAside(const QString& stored, QString* error);
    void keepPreviousInHistory(const std::vector<SetlistSong>& previous,
                               const std::vector<SetlistSong>& songs, bool replacesWhole);

    PreferencesStore& m_store;
    QString m_historyProblem;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTimeUtc(); };
};

}  // namespace velmora
