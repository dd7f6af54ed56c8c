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
    // A whole list replaced at once (an import or a restore): kept apart from the edits, so
    // any number of later edits cannot push it out.
    bool replaced = false;
};

// The setlist as it was before its changes, so a change can be taken back, newest first, in
// one JSON file beside the preferences, replaced whole on every change like them. Edits that
// follow each other within a few minutes are one change (the list from before the first of
// them is kept); the last 30 such versions stay, and besides them the last 10 lists an import
// or a restore replaced. An unreadable file counts as an empty history and is replaced by the
// next version kept. UI thread only.
class SetlistHistory {
  public:
    static constexpr int kKept = 30;
    static constexpr int kKeptReplaced = 10;
    static constexpr qint64 kEditBurstSeconds = 3 * 60;
    static constexpr const char* kFileName = "setlist-history.json";

    explicit SetlistHistory(QString filePath) : m_filePath(std::move(filePath)) {}
    // The history of the setlist kept in the preferences file at `preferencesPath`.
    static SetlistHistory besidePreferences(const QString& preferencesPath);

    const QString& filePath() const { return m_filePath; }
    std::vector<SetlistVersion> versions() const;
    // Adds `songs` as the newest version (an edit close after the last kept one adds nothing)
    // and lets the oldest beyond the limits go. `replaced`: `songs` is a list an import or a
    // restore replaced. False with a readable reason in `error` when the file could not be
    // written; the old one then stays.
    bool keep(const std::vector<SetlistSong>& songs, const QDateTime& savedAt, bool replaced,
              QString* error = nullptr);

  private:
    QString m_filePath;
};

}  // namespace velmora
