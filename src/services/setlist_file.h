#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "models/setlist_song.h"

namespace velmora {

// A setlist as a file of its own, to carry it to another computer or keep it safe: JSON with a
// format name and version and the songs in their stored form,
//   {"format": "velmora-setlist", "version": 1, "songs": [ ...songs... ]}
// Reading takes a file whole or not at all, with a message in Portuguese naming the problem.
// Any thread.
class SetlistFile {
  public:
    static constexpr int kVersion = 1;
    static constexpr qint64 kMaxBytes = 5 * 1024 * 1024;
    // Far above any real setlist; the setlist bar stays quick at this size.
    static constexpr int kMaxSongs = 2000;
    static constexpr const char* kFormat = "velmora-setlist";
    static constexpr const char* kSuffix = "velmora-setlist";

    struct Reading {
        std::vector<SetlistSong> songs;
        QString problem;  // empty when the file was read
        bool ok() const { return problem.isEmpty(); }
    };

    static QByteArray encode(const std::vector<SetlistSong>& songs);
    // The songs of a file's bytes, or why there are none.
    static Reading decode(const QByteArray& bytes);

    // Written whole or not at all; false with a message in Portuguese otherwise.
    static bool write(const QString& path, const std::vector<SetlistSong>& songs,
                      QString* problem = nullptr);
    static Reading read(const QString& path);

    // "setlist-2026-12-17.velmora-setlist"
    static QString defaultFileName(const QDate& date);

    // "<holder> tem <count> músicas; um setlist pode ter no máximo 2000."
    static QString tooManySongs(std::size_t count, const char* holder);

    // The setlist after an import: the file's songs after the current ones (`append`), or in
    // their place. A song keeps its id unless a song before it in the result has that id
    // already; it then gets one from `newId` that none has.
    static std::vector<SetlistSong> merged(const std::vector<SetlistSong>& current,
                                           const std::vector<SetlistSong>& imported, bool append,
                                           const std::function<std::string()>& newId);
};

}  // namespace velmora
