#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "models/setlist_song.h"

namespace velmora {

// One earlier state of the setlist and when it was replaced.
struct SetlistVersion {
    QDateTime savedAt;  // UTC
    std::vector<SetlistSong> songs;
};

// The setlist as it was before each of its last saves, so an edit can be taken back: the last
// 30 versions, newest first, in one JSON file beside the preferences, replaced whole on every
// change like them. An unreadable file counts as an empty history and is replaced by the next
// version kept. UI thread only.
class SetlistHistory {
  public:
    static constexpr int kKept = 30;
    static constexpr const char* kFileName = "setlist-history.json";

    explicit SetlistHistory(QString filePath) : m_filePath(std::move(filePath)) {}
    // The history of the setlist kept in the preferences file at `preferencesPath`.
    static SetlistHistory besidePreferences(const QString& preferencesPath);

    const QString& filePath() const { return m_filePath; }
    std::vector<SetlistVersion> versions() const;
    // Adds `songs` as the newest version and lets the oldest beyond 30 go. False with a
    // readable reason in `error` when the file could not be written; the old one then stays.
    bool keep(const std::vector<SetlistSong>& songs, const QDateTime& savedAt,
              QString* error = nullptr);

  private:
    QString m_filePath;
};

}  // namespace velmora
