#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "models/app_config.h"
#include "models/setlist_song.h"
#include "services/setlist_history.h"
#include "session/song_id.h"

namespace velmora {

class PreferencesStore;
class SetlistStorage;

// The setlist of the stage: the songs, the active one, the edit mode, the stored list, setlist
// files and the history of versions. It knows no sound: an operation that stores the settings
// heard is given them by the caller. Every change ends in `changed()`, and is stored once the
// stored list has been read. UI thread.
class SetlistSession : public QObject {
    Q_OBJECT
  public:
    explicit SetlistSession(PreferencesStore& preferences, QObject* parent = nullptr);
    ~SetlistSession() override;

    void setClock(SongClock clock) { m_clock = std::move(clock); }

    const std::vector<SongRef>& songs() const { return m_songs; }
    const std::optional<std::string>& activeSongId() const { return m_activeSongId; }
    // Position of the active song, -1 when none is.
    int activeIndex() const;
    // The song at `index`, or nothing past either end.
    SongRef songAt(int index) const;
    bool editing() const { return m_editing; }
    // Until the stored setlist is in, a file or a version would replace a list not yet read.
    bool loaded() const { return m_loaded; }

    // Reads the stored setlist; songs added before it was read follow it.
    void loadStored();
    // Says nothing: the recall that makes a song active tells once the song sounds.
    void setActive(const std::string& songId);
    void save();

    void renameSong(const SongRef& song, const std::string& newName);
    // The song keeps its id and name and takes `config`.
    void updateSong(const SongRef& song, const AppConfig& config);
    // The messages `song` sends to the band's gear (at most MidiOutMessage::kMaxPerSong kept).
    void setSongMidiOut(const SongRef& song, std::vector<MidiOutMessage> messages);
    void deleteSong(const SongRef& song);
    // Every song that plays timbre `from` plays it as `to`; stored once, when any song changes.
    void renamePadFolder(const std::string& from, const std::string& to);
    void reorderSong(int from, int to);
    void toggleEditing();
    // A new song named `name` (already trimmed and not empty) at the end; it becomes active.
    void addSong(const std::string& name, const AppConfig& config,
                 std::vector<MidiOutMessage> midiOut = {});

    // The whole setlist to `path`; the problem in Portuguese, or empty once it is written.
    QString exportTo(const QString& path) const;
    // A file's songs after the setlist (`append`) or in its place; a song whose id the list
    // has already gets a new one. The active song stays active while it is in the list.
    // False, and nothing changed, when the result would hold more songs than a file may.
    bool importSongs(const std::vector<SetlistSong>& songs, bool append);
    // Earlier versions of the setlist, newest first.
    std::vector<SetlistVersion> history() const;
    // Puts `version` in place of the setlist; the list it replaces goes into the history, so a
    // restore can itself be undone.
    void restore(const SetlistVersion& version);

  signals:
    // The songs, the active one or the edit mode.
    void changed();
    // A message for the musician, shown for a moment (Portuguese).
    void notice(const QString& text);

  private:
    void setSongs(std::vector<SongRef> songs, bool replacesWhole = false);
    void store(bool replacesWhole);
    void replaceSongs(const std::vector<SetlistSong>& songs);
    std::vector<SetlistSong> values() const;

    std::unique_ptr<SetlistStorage> m_storage;
    std::vector<SongRef> m_songs;
    std::optional<std::string> m_activeSongId;
    bool m_editing = false;
    bool m_loaded = false;
    bool m_historyProblemShown = false;
    SongClock m_clock = SongClock::system();
};

}  // namespace velmora
