#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/playback_device.h"
#include "models/app_config.h"
#include "models/note.h"
#include "models/setlist_song.h"
#include "models/transition_options.h"
#include "services/metronome_service.h"
#include "session/heard_section.h"
#include "session/stage_command.h"
#include "session/tap_tempo.h"
#include "session/tempo_source.h"

namespace velmora {

class AudioEngine;
class ClickPlacement;
class DownbeatArming;
class MetronomeService;
class NotesLoader;
class OutputDevices;
class PadAudioService;
class PreferencesStore;
class SetlistSession;
class StageServices;

// The stage as the musician drives it, from any input: the setlist and the song recalled, the
// click, the pad and the mixer, the output device. Keys, controls on screen and MIDI all send
// it `StageCommand`s, or, for a panel that shows a whole configuration, that configuration; it
// sends the audio core only what changed. Starts the audio engine; its owner closes it. Every
// change ends in the signal of its concern, so only what shows that concern redraws; a beat ends in
// `beatChanged()` only. UI thread only.
class StageSession : public QObject {
    Q_OBJECT
  public:
    explicit StageSession(StageServices& services, QObject* parent = nullptr);
    ~StageSession() override;

    // Starts the engine and the loading of the catalogue and the setlist.
    void start();
    SetlistSession& setlist() { return *m_setlist; }
    const SetlistSession& setlist() const { return *m_setlist; }
    void setTapClock(TapTempo::Clock clock) { m_taps = TapTempo(std::move(clock)); }

    // --- what the screen shows
    const AppConfig& config() const { return m_config; }
    std::optional<int> currentBeat() const { return m_currentBeat; }
    // While a song's click map plays: the section and bar heard.
    const std::optional<HeardSection>& currentSection() const { return m_section; }
    // The output devices and the one playing.
    OutputDevices& outputs() { return *m_outputs; }
    const OutputDevices& outputs() const { return *m_outputs; }
    const NotesLoader& catalogue() const;
    bool metronomeRunning() const;
    std::optional<std::string> currentNoteId() const;
    // The timbre a key plays from: the configuration's when the catalogue lists it, otherwise
    // the catalogue's first (a song whose timbre was removed keeps its choice and still sounds).
    std::optional<std::string> padFolderPlayed() const;
    // A timbre renamed in the notes folder: the configuration and every song that chose it
    // follow it to `to`.
    void renamePadFolder(const std::string& from, const std::string& to);
    // The settings as they sound now: the key and whether the click runs included.
    AppConfig currentConfig() const;

    // --- song transitions
    const TransitionOptions& transitions() const { return m_transitions; }
    // Stored with the preferences; turning the bar-line change off drops a song still armed.
    void setTransitions(const TransitionOptions& options);
    // Position of the song armed for the next bar line, if any.
    std::optional<int> armedIndex() const;
    // The bar line a song already handed on comes in on, while it is still ahead.
    std::optional<std::uint64_t> handedOnBarLine() const { return barLineAhead(); }
    DownbeatArming& downbeatArming() { return *m_arming; }

    // --- start-up and devices
    void initAudioEngine();
    // Plays on `device` from now on, at the master level shown.
    void changeDevice(const PlaybackDevice& device);
    void load();
    // Reads the catalogue again, e.g. once the sound library has been installed, keeping the
    // setlist and the settings; the pad folder changes only when the new catalogue lacks it.
    void reloadCatalogue();

    // --- what every input asks
    void perform(const StageCommand& command);
    void toggleMetronome();
    void stopAll();
    void nextSong();
    void prevSong();
    void selectSong(const SongRef& song);
    // The song at `index` of the setlist (0 the first); nothing past its end.
    void recallSongAt(int index);
    // A whole song's settings, at once.
    void applyConfig(const AppConfig& newConfig);
    // The song takes the settings as they sound now.
    void updateSong(const SongRef& song);
    // The steps after the save dialog confirmed `name` (already trimmed and not empty).
    // With `sections`, the song has that click map.
    void saveNewSong(const std::string& name, std::vector<MidiOutMessage> midiOut = {},
                     std::vector<SongSection> sections = {}, bool spokenGuide = false);
    // The song's click map becomes `sections` (none: a plain song) with its spoken guide on or
    // off; the song sounding takes the map from its next start.
    void setSongMap(const SongRef& song, std::vector<SongSection> sections, bool spokenGuide);
    void tap();
    // The one way in for a tempo, from any source: the tempo shown becomes `bpm` (quarter notes
    // per minute, brought into the tempo range and shown whole), and the click takes it in one
    // command: a running click starts over (from where the click placement says), or, for a
    // Link peer's tempo, runs on for the Link adapter to place. A song handed on to its bar line
    // takes it there instead. Ends in `tempoChanged` and one `configChanged`.
    void setTempo(double bpm, TempoSource source);
    // What places a starting click on a shared timeline (Link); null: at once. Not owned.
    void setClickPlacement(ClickPlacement* placement) { m_placement = placement; }

    // --- panel reports: a whole configuration (the METRONOME's or the MIXER's), of which only
    // what changed is sent on, one command per changed value. A tempo shown here reaches the
    // click with setTempo.
    void applyPanelConfig(const AppConfig& config);
    void togglePad(const Note& note);
    void selectPadFolder(const std::string& folder);

  signals:
    // The settings (tempo, sounds, levels, routing, filters, pad folder), or a whole song
    // recalled: everything that shows a setting, what sounds included, redraws.
    void configChanged();
    // A tempo was given (setTempo) or came with a recalled song: `bpm` as given, before it was
    // shown whole.
    void tempoChanged(double bpm, velmora::TempoSource source);
    // The key that sounds: a start finished or failed, or the pad stopped.
    void padChanged();
    // Started or stopped by the musician.
    void metronomeChanged();
    void beatChanged();
    // The section or the bar of the click map heard changed, or the map stopped.
    void sectionChanged();
    // A section of the click map began (heard).
    void sectionStarted(int index);
    // The songs, the active one or the edit mode.
    void setlistChanged();
    // The notes and pad folders read from the library.
    void catalogueChanged();
    // The transition options, or the song armed for the next bar line.
    void transitionsChanged();
    // A message for the musician, shown for a moment (Portuguese).
    void notice(const QString& text);
    // A song was recalled: at once, or handed on to the bar line at stream frame `barLine`
    // (nullopt: at once). A later recall for the same bar line replaces it.
    void songRecalled(velmora::SongRef song, std::optional<std::uint64_t> barLine);

  private:
    // Reads the catalogue on a worker and installs it; then `installed` runs, unless this
    // controller is gone by then.
    void readCatalogue(std::function<void()> installed);
    // The bar line a song handed on is still waiting for, while the click runs towards it.
    std::optional<std::uint64_t> barLineAhead() const;
    bool changeWaitingClick();
    std::optional<MetronomeService::StartPoint> placeStart(bool carriesOn) const;
    // Sends on what differs between the settings sounding and `next`, one command each.
    void applyChanges(const AppConfig& next);
    void onBeat(int beat);
    void onSetlistChanged();
    void recall(const SongRef& song);
    void recallOnBarLine(const SongRef& song, std::uint64_t frame);
    void applySong(const AppConfig& newConfig, std::optional<std::uint64_t> barLine);
    bool keepsSoundingPad(const AppConfig& newConfig) const;
    std::optional<Note> noteOf(const AppConfig& config) const;
    std::optional<Note> noteWithId(const std::string& id) const;
    void takeMap(const std::vector<SongSection>& sections, bool spokenGuide);
    void onMapPosition(const MetronomeService::MapPosition& position);
    void onMapEnded();
    void clearSection();
    // The configuration's timbre when listed, otherwise the catalogue's first.
    std::string playedFolder(const std::string& chosen) const;
    void startPad(const Note& note, const std::string& folder, std::uint64_t atFrame = 0);
    void setFader(stage_command::Fader fader, int percent);

    AudioEngine& m_engine;
    PreferencesStore& m_preferences;
    NotesLoader& m_notes;
    MetronomeService& m_metronome;
    PadAudioService& m_pad;
    SetlistSession* m_setlist;
    OutputDevices* m_outputs;
    DownbeatArming* m_arming;
    TransitionOptions m_transitions;
    TapTempo m_taps;
    ClickPlacement* m_placement = nullptr;

    AppConfig m_config;
    // What the audio core was last given; nothing until the first whole configuration.
    std::optional<AppConfig> m_sent;
    std::optional<int> m_currentBeat;
    std::optional<HeardSection> m_section;
    std::optional<std::uint64_t> m_barLineAhead;
};

}  // namespace velmora
