#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/playback_device.h"
#include "models/app_config.h"
#include "models/note.h"
#include "models/setlist_song.h"
#include "models/transition_options.h"
#include "screens/song_id.h"
#include "services/setlist_history.h"

class QKeyEvent;

namespace velmora {

class AudioController;
class AudioEngine;
class DownbeatArming;
class ClickGeneratorCommands;
class MetronomeService;
class NotesLoader;
class PadAudioService;
class PreferencesStore;
class SetlistStorage;

// A song of the setlist as the controller holds it: shared so that "this very song" (the object a
// card shows) can be told apart from another song with the same identifier.
using SongRef = std::shared_ptr<const SetlistSong>;

// The main screen's controller: owns the four services for the life of the screen, starts and
// stops the audio engine, loads the catalogue and the setlist, keeps the configuration the panels
// show and applies whole song configurations. Every change ends in the signal of its concern,
// and only the panels that show that concern redraw; a beat ends in `beatChanged()` only, so
// just the beat lamps repaint. UI thread only.
class HomeScreenState : public QObject {
    Q_OBJECT
  public:
    HomeScreenState(AudioController& audio, ClickGeneratorCommands* clickGenerator,
                    PreferencesStore& preferences, QObject* parent = nullptr);
    // The close sequence: metronome, pad player, then the engine.
    ~HomeScreenState() override;

    // The start of the screen: services exist already; starts the engine and the loading.
    void start();
    void setClock(SongClock clock) { m_clock = std::move(clock); }

    // --- fields the screen reads
    const std::vector<SongRef>& songs() const { return m_songs; }
    const std::optional<std::string>& activeSongId() const { return m_activeSongId; }
    bool setlistEditing() const { return m_setlistEditing; }
    const AppConfig& config() const { return m_config; }
    std::optional<int> currentBeat() const { return m_currentBeat; }
    const std::vector<PlaybackDevice>& devices() const { return m_devices; }
    const std::optional<PlaybackDevice>& currentDevice() const { return m_currentDevice; }
    // Outputs of the stream playing; 2 while the engine is off.
    int outputCount() const;
    NotesLoader& notesLoader() { return *m_notesLoader; }
    MetronomeService& metronomeService() { return *m_metronomeService; }
    PadAudioService& padAudioService() { return *m_padAudioService; }
    bool metronomeRunning() const;
    std::optional<std::string> currentNoteId() const;

    // --- song transitions
    const TransitionOptions& transitions() const { return m_transitions; }
    // Stored with the preferences; turning the bar-line change off drops a song still armed.
    void setTransitions(const TransitionOptions& options);
    // Position of the song armed for the next bar line, if any.
    std::optional<int> armedIndex() const;
    DownbeatArming& downbeatArming() { return *m_arming; }

    // --- start-up and configuration
    void initAudioEngine();
    void refreshDevices();
    void changeDevice(const PlaybackDevice& device);
    void load();
    AppConfig currentConfig() const;
    void applyConfig(const AppConfig& newConfig);
    int activeIndex() const;
    void saveSetlist();

    // --- stage keys and setlist operations
    // True when the key was handled (Space, Escape, Left, Right on key-down, repeats excluded).
    bool handleKeyEvent(const QKeyEvent& event);
    void toggleMetronome();
    void stopAll();
    void nextSong();
    void prevSong();
    void selectSong(const SongRef& song);
    // The song at `index` of the setlist (0 the first); nothing past its end.
    void recallSongAt(int index);
    void renameSong(const SongRef& song, const std::string& newName);
    void updateSong(const SongRef& song);
    void deleteSong(const SongRef& song);
    void reorderSong(int from, int to);
    void toggleSetlistEditing();
    // The steps after the save dialog confirmed `name` (already trimmed and not empty).
    void saveNewSong(const std::string& name);

    // --- setlist files and history
    // Until the stored setlist is in, a file or a version would replace a list not yet read.
    bool setlistLoaded() const { return m_setlistLoaded; }
    // The whole setlist to `path`; the problem in Portuguese, or empty once it is written.
    QString exportSetlist(const QString& path) const;
    // A file's songs after the setlist (`append`) or in its place; a song whose id the list
    // has already gets a new one. The active song stays active while it is in the list.
    // False, and nothing changed, when the result would hold more songs than a file may.
    bool importSongs(const std::vector<SetlistSong>& songs, bool append);
    // Earlier versions of the setlist, newest first.
    std::vector<SetlistVersion> setlistHistory() const;
    // Puts `version` in place of the setlist; the list it replaces goes into the history, so a
    // restore can itself be undone.
    void restoreSetlist(const SetlistVersion& version);

    // --- panel reports
    void applyMetronomeConfig(const AppConfig& config);
    void commitBpm();
    void applyTappedBpm(int bpm);
    void applyMixerConfig(const AppConfig& config);
    void togglePad(const Note& note);
    void selectPadFolder(const std::string& folder);

  signals:
    // The settings (tempo, sounds, levels, routing, filters, pad folder), or a whole song
    // recalled: everything that shows a setting, what sounds included, redraws.
    void configChanged();
    // The key that sounds: a start finished or failed, or the pad stopped.
    void padChanged();
    // Started or stopped by the musician.
    void metronomeChanged();
    void beatChanged();
    // The songs, the active one or the edit mode.
    void setlistChanged();
    // The notes and pad folders read from the library.
    void catalogueChanged();
    void devicesChanged();
    // The transition options, or the song armed for the next bar line.
    void transitionsChanged();
    // A message for the musician, shown for a moment (Portuguese).
    void notice(const QString& text);

  private:
    void placeOutputs();
    // The bar line a song handed on is still waiting for, while the click runs towards it.
    std::optional<std::uint64_t> barLineAhead() const;
    bool changeWaitingClick();
    void onBeat(int beat);
    void recall(const SongRef& song);
    void recallOnBarLine(const SongRef& song, std::uint64_t frame);
    void applySong(const AppConfig& newConfig, std::optional<std::uint64_t> barLine);
    bool keepsSoundingPad(const AppConfig& newConfig) const;
    std::optional<Note> noteOf(const AppConfig& config) const;
    void setSongs(std::vector<SongRef> songs, bool replacesWhole = false);
    void saveSongs(bool replacesWhole);
    void replaceSongs(const std::vector<SetlistSong>& songs);
    void startPad(const Note& note, const std::string& folder, std::uint64_t atFrame = 0);

    AudioEngine& m_engine;
    PreferencesStore& m_preferences;
    TransitionOptions m_transitions;
    std::unique_ptr<NotesLoader> m_notesLoader;
    std::unique_ptr<SetlistStorage> m_setlistStorage;
    std::unique_ptr<MetronomeService> m_metronomeService;
    std::unique_ptr<PadAudioService> m_padAudioService;
    DownbeatArming* m_arming;

    std::vector<SongRef> m_songs;
    std::optional<std::string> m_activeSongId;
    bool m_setlistEditing = false;
    AppConfig m_config;
    std::optional<int> m_currentBeat;
    std::vector<PlaybackDevice> m_devices;
    std::optional<PlaybackDevice> m_currentDevice;
    SongClock m_clock = SongClock::system();
    bool m_setlistLoaded = false;
    std::optional<std::uint64_t> m_barLineAhead;
    bool m_historyProblemShown = false;
};

}  // namespace velmora
