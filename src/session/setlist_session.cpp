/*
 * Holds the setlist as shared pointers to constant songs: an edit builds a new song and swaps its
 * pointer in a copy of the list, so whoever still holds the old pointer sees an unchanged song.
 * Edits of existing songs end in `setSongs`, which installs the list, emits `changed` and then
 * stores it. Nothing is written until `loadStored` has run. An import or a restore goes through
 * `replaceSongs`, which marks the save so that the history keeps the replaced list apart.
 */
#include "session/setlist_session.h"

#include <algorithm>

#include "platform/debug_log.h"
#include "services/setlist_file.h"
#include "services/setlist_storage.h"

namespace velmora {

SetlistSession::SetlistSession(PreferencesStore& preferences, QObject* parent)
    : QObject(parent), m_storage(std::make_unique<SetlistStorage>(preferences)) {}

// Defined here, where `SetlistStorage` is a complete type: the header only declares it, and
// `unique_ptr` needs the full type to delete it.
SetlistSession::~SetlistSession() = default;

int SetlistSession::activeIndex() const {
    if (!m_activeSongId) return -1;
    // When two songs share the active id, the first position wins: ids a, b, b with b active give
    // 1.
    for (std::size_t i = 0; i < m_songs.size(); ++i) {
        if (m_songs[i]->id == *m_activeSongId) return static_cast<int>(i);
    }
    return -1;
}

SongRef SetlistSession::songAt(int index) const {
    if (index < 0 || index >= static_cast<int>(m_songs.size())) return nullptr;
    return m_songs[static_cast<std::size_t>(index)];
}

// Meant to run once: a second call would put the songs already here after a fresh copy of the
// stored ones. Stored A, B and an early C give A, B, C.
void SetlistSession::loadStored() {
    std::vector<SongRef> loadedSongs;
    for (auto& song : m_storage->load()) {
        loadedSongs.push_back(std::make_shared<const SetlistSong>(std::move(song)));
    }
    // Songs stored in the moment before the list was read follow it, and are kept with it.
    const bool storedEarly = !m_songs.empty();
    loadedSongs.insert(loadedSongs.end(), m_songs.begin(), m_songs.end());
    m_songs = std::move(loadedSongs);
    // Set before the save below, which would otherwise return without writing the early songs.
    m_loaded = true;
    if (storedEarly) save();
}

void SetlistSession::setActive(const std::string& songId) {
    m_activeSongId = songId;
}

std::vector<SetlistSong> SetlistSession::values() const {
    std::vector<SetlistSong> values;
    values.reserve(m_songs.size());
    for (const auto& song : m_songs) values.push_back(*song);
    return values;
}

void SetlistSession::save() {
    store(false);
}

// A failed save is only logged: the songs here stay changed, and the next save writes the whole
// list again. Taking the history problem also clears it, so it is taken on each save, even once
// the notice has been shown.
void SetlistSession::store(bool replacesWhole) {
    // Before the stored list is read, the songs here are only those added since: saving them
    // would put them in its place.
    if (!m_loaded) return;
    QString error;
    if (!m_storage->save(values(), &error, replacesWhole)) {
        logDebug(QStringLiteral("[Setlist] Error saving: ") + error);
    }
    // Said once: the setlist itself is safe, only the way back is not.
    if (!m_storage->takeHistoryProblem().isEmpty() && !m_historyProblemShown) {
        m_historyProblemShown = true;
        emit notice(QStringLiteral("Não foi possível guardar o histórico"));
    }
}

void SetlistSession::setSongs(std::vector<SongRef> songs, bool replacesWhole) {
    m_songs = std::move(songs);
    // Listeners run before the write, so the list they see may not be on disk yet.
    emit changed();
    store(replacesWhole);
}

void SetlistSession::replaceSongs(const std::vector<SetlistSong>& songs) {
    std::vector<SongRef> refs;
    refs.reserve(songs.size());
    for (const SetlistSong& song : songs) refs.push_back(std::make_shared<const SetlistSong>(song));
    const bool activeStays =
        m_activeSongId && std::any_of(songs.begin(), songs.end(), [this](const SetlistSong& s) {
            return s.id == *m_activeSongId;
        });
    // Cleared before `setSongs` emits `changed`, so no listener meets an active id that the new
    // list lacks.
    if (!activeStays) m_activeSongId.reset();
    setSongs(std::move(refs), true);
}

void SetlistSession::renameSong(const SongRef& song, const std::string& newName) {
    std::vector<SongRef> songs = m_songs;
    // The song itself, not the first with its id: stored lists may hold two songs with one id.
    const auto it = std::find(songs.begin(), songs.end(), song);
    if (it != songs.end()) {
        *it = std::make_shared<const SetlistSong>(
            SetlistSong{(*it)->id, newName, (*it)->config, (*it)->midiOut});
    }
    setSongs(std::move(songs));
}

void SetlistSession::updateSong(const SongRef& song, const AppConfig& config) {
    std::vector<SongRef> songs = m_songs;
    // Compares pointers, not contents: a pointer taken before an earlier edit of the same song no
    // longer matches. The list then stays as it is, but is still announced and stored.
    const auto it = std::find(songs.begin(), songs.end(), song);
    if (it != songs.end()) {
        *it = std::make_shared<const SetlistSong>(
            SetlistSong{(*it)->id, (*it)->name, config, (*it)->midiOut});
    }
    setSongs(std::move(songs));
}

void SetlistSession::renamePadFolder(const std::string& from, const std::string& to) {
    std::vector<SongRef> songs = m_songs;
    bool renamed = false;
    for (SongRef& song : songs) {
        if (song->config.padFolder != from) continue;
        song = std::make_shared<const SetlistSong>(SetlistSong{
            song->id, song->name, song->config.copyWith({.padFolder = to}), song->midiOut});
        renamed = true;
    }
    if (renamed) setSongs(std::move(songs));
}

void SetlistSession::setSongMidiOut(const SongRef& song, std::vector<MidiOutMessage> messages) {
    // Messages beyond the limit are cut from the end; the first ones keep their order.
    if (messages.size() > static_cast<std::size_t>(MidiOutMessage::kMaxPerSong))
        messages.resize(static_cast<std::size_t>(MidiOutMessage::kMaxPerSong));
    std::vector<SongRef> songs = m_songs;
    const auto it = std::find(songs.begin(), songs.end(), song);
    if (it != songs.end()) {
        *it = std::make_shared<const SetlistSong>(
            SetlistSong{(*it)->id, (*it)->name, (*it)->config, std::move(messages)});
    }
    setSongs(std::move(songs));
}

void SetlistSession::deleteSong(const SongRef& song) {
    std::vector<SongRef> songs = m_songs;
    const auto it = std::find(songs.begin(), songs.end(), song);
    if (it != songs.end()) songs.erase(it);
    // Matched by id, so deleting either of two songs that share the active id leaves none active.
    // `song` may refer to an element of `m_songs`, so it is read before `setSongs` replaces that
    // list.
    if (song && m_activeSongId == song->id) m_activeSongId.reset();
    setSongs(std::move(songs));
}

void SetlistSession::reorderSong(int from, int to) {
    const int count = static_cast<int>(m_songs.size());
    // Positions come from the setlist bar; anything out of range would move nothing sensible.
    if (from < 0 || from >= count || to < 0 || to >= count) return;
    std::vector<SongRef> songs = m_songs;
    const SongRef moved = songs[static_cast<std::size_t>(from)];
    // `to` is the position after the move, counted once the song is out: in A B C D, 0 to 2 gives
    // B C A D, and 2 to 0 gives C A B D. The last position then equals the end of the shortened
    // list, where inserting is still valid.
    songs.erase(songs.begin() + from);
    songs.insert(songs.begin() + to, moved);
    setSongs(std::move(songs));
}

// The edit mode is not part of the stored list, so nothing is saved.
void SetlistSession::toggleEditing() {
    m_editing = !m_editing;
    emit changed();
}

void SetlistSession::addSong(const std::string& name, const AppConfig& config,
                             std::vector<MidiOutMessage> midiOut) {
    if (midiOut.size() > static_cast<std::size_t>(MidiOutMessage::kMaxPerSong))
        midiOut.resize(static_cast<std::size_t>(MidiOutMessage::kMaxPerSong));
    const std::string id = makeSongId(m_clock);
    m_songs.push_back(
        std::make_shared<const SetlistSong>(SetlistSong{id, name, config, std::move(midiOut)}));
    m_activeSongId = id;
    emit changed();
    // Writes nothing before the stored list is read; `loadStored` then saves this song behind the
    // stored ones.
    save();
}

QString SetlistSession::exportTo(const QString& path) const {
    QString problem;
    SetlistFile::write(path, values(), &problem);
    return problem;
}

// The limit is checked on the merged list before anything is touched: 1990 songs with 20 appended
// make 2010 and are refused, while the same 20 in their place pass.
bool SetlistSession::importSongs(const std::vector<SetlistSong>& songs, bool append) {
    std::vector<SetlistSong> merged =
        SetlistFile::merged(values(), songs, append, [this] { return makeSongId(m_clock); });
    // The same limit as a file's: a list that could not be exported again is not made.
    if (merged.size() > static_cast<std::size_t>(SetlistFile::kMaxSongs)) return false;
    replaceSongs(merged);
    return true;
}

std::vector<SetlistVersion> SetlistSession::history() const {
    return m_storage->history().versions();
}

void SetlistSession::restore(const SetlistVersion& version) {
    // The save that follows keeps the list being replaced in the history.
    replaceSongs(version.songs);
}

}  // namespace velmora
