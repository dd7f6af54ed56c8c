#include "screens/home_screen_state.h"

#include <QFutureWatcher>
#include <QKeyEvent>
#include <QPointer>
#include <QtConcurrent>
#include <algorithm>

#include "audio/audio_engine.h"
#include "audio/command_frame_scope.h"
#include "models/audible_config.h"
#include "platform/debug_log.h"
#include "platform/preferences_store.h"
#include "services/audio_controller.h"
#include "services/downbeat_arming.h"
#include "services/metronome_service.h"
#include "services/notes_loader.h"
#include "services/notes_path_service.h"
#include "services/pad_audio_service.h"
#include "services/setlist_file.h"
#include "services/setlist_storage.h"

namespace velmora {
namespace {

constexpr double kPercent = 100.0;
constexpr int kBeatsIn44 = 4;
constexpr int kBeatsIn68 = 6;

double fraction(std::int64_t percent) {
    return static_cast<double>(percent) / kPercent;
}

int beatsPerMeasure(const AppConfig& config) {
    return config.time68 ? kBeatsIn68 : kBeatsIn44;
}

// Stored tempos are taken as they are; the metronome clamps them to its own range anyway.
int clampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

MetronomeService::Settings clickSettings(const AppConfig& config) {
    return {.bpm = clampToInt(config.bpm),
            .beatsPerMeasure = beatsPerMeasure(config),
            .accent = config.accent,
            .sound = QString::fromStdString(config.metroSound),
            .metVolume = fraction(config.metVol),
            .masterVolume = fraction(config.masterVol),
            .channel = config.metChannel};
}

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// The catalogue read on a worker, or why the notes folder could not be used.
struct LoadedCatalogue {
    QString folder;
    Catalogue catalogue;
    QString error;
};

// Each transition option and the preferences key it is stored under.
constexpr struct {
    const char* key;
    bool TransitionOptions::*option;
} kTransitionKeys[] = {
    {"change_on_downbeat", &TransitionOptions::changeOnDownbeat},
    {"keep_pad", &TransitionOptions::keepPad},
    {"count_in", &TransitionOptions::countIn},
};

}  // namespace

HomeScreenState::HomeScreenState(AudioController& audio, ClickGeneratorCommands* clickGenerator,
                                 PreferencesStore& preferences, QObject* parent)
    : QObject(parent),
      m_engine(audio.engine()),
      m_preferences(preferences),
      m_notesLoader(std::make_unique<NotesLoader>()),
      m_setlistStorage(std::make_unique<SetlistStorage>(m_preferences)),
      m_metronomeService(std::make_unique<MetronomeService>(
          clickGenerator, [this](int beat, bool) { onBeat(beat); })),
      m_padAudioService(std::make_unique<PadAudioService>(*m_notesLoader, audio)),
      m_arming(new DownbeatArming(m_engine, *m_metronomeService, this)) {
    for (const auto& [key, option] : kTransitionKeys)
        m_transitions.*option = m_preferences.boolean(QString::fromLatin1(key)).value_or(false);
    m_padAudioService->setFollowsLoop(m_transitions.keepPad);
    m_metronomeService->setCountIn(m_transitions.countIn);
    connect(m_arming, &DownbeatArming::due, this, &HomeScreenState::recallOnBarLine);
    // A stream that comes back may have another width (the sound server's default output
    // changed meanwhile): each source goes where its stored choice says on what it now has.
    connect(&audio, &AudioController::streamResumed, this, [this] {
        placeOutputs();
        emit devicesChanged();
    });
    connect(m_arming, &DownbeatArming::armedChanged, this, [this] {
        emit transitionsChanged();
        emit setlistChanged();
    });
}

HomeScreenState::~HomeScreenState() {
    m_metronomeService->dispose();
    m_padAudioService->dispose();
    if (m_engine.isInitialized()) {
        try {
            m_engine.deinit();
        } catch (const std::exception&) {
            // Nothing is left to tell at close.
        }
    }
}

void HomeScreenState::start() {
    initAudioEngine();
    load();
}

bool HomeScreenState::metronomeRunning() const {
    return m_metronomeService->running();
}

std::optional<std::string> HomeScreenState::currentNoteId() const {
    return m_padAudioService->currentNoteId();
}

// ---------------------------------------------------------------- start-up and configuration

void HomeScreenState::initAudioEngine() {
    try {
        m_engine.init();
        refreshDevices();
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[Audio] Error initializing: ") + errorText(error));
    }
    m_metronomeService->loadSounds();
}

int HomeScreenState::outputCount() const {
    return m_engine.isInitialized() ? m_engine.outputChannelCount() : 2;
}

// Tells the services how many outputs the stream has, so each source plays where its channel
// is, or on the first pair when the device lacks it.
void HomeScreenState::placeOutputs() {
    m_padAudioService->setOutputCount(outputCount());
    m_metronomeService->setOutputCount(outputCount());
}

void HomeScreenState::refreshDevices() {
    if (!m_engine.isInitialized()) return;
    placeOutputs();
    try {
        m_devices = m_engine.listPlaybackDevices();
        if (m_devices.empty()) {
            m_currentDevice.reset();
        } else {
            const auto chosen = std::find_if(m_devices.begin(), m_devices.end(),
                                             [](const PlaybackDevice& d) { return d.isDefault; });
            m_currentDevice = chosen != m_devices.end() ? *chosen : m_devices.front();
        }
        emit devicesChanged();
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[Audio] Error listing devices: ") + errorText(error));
    }
}

void HomeScreenState::changeDevice(const PlaybackDevice& device) {
    if (!m_engine.isInitialized()) return;
    try {
        m_engine.changeDevice(device.id);
        m_engine.setGlobalVolume(fraction(m_config.masterVol));
        m_currentDevice = device;
        placeOutputs();
        emit devicesChanged();
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[Audio] Error changing device: ") + errorText(error));
    }
}

void HomeScreenState::load() {
    auto* watcher = new QFutureWatcher<LoadedCatalogue>(this);
    connect(watcher, &QFutureWatcher<LoadedCatalogue>::finished, this, [this, watcher] {
        LoadedCatalogue loaded = watcher->result();
        watcher->deleteLater();
        if (loaded.error.isEmpty()) {
            m_notesLoader->apply(loaded.folder, std::move(loaded.catalogue));
        } else {
            // Without a notes folder the pads cannot sound; the keys still show.
            logDebug(QStringLiteral("[Home] Could not open the notes folder: ") + loaded.error);
            m_notesLoader->apply(QString(), NotesLoader::builtInCatalogue());
        }
        std::vector<SongRef> loadedSongs;
        for (auto& song : m_setlistStorage->load()) {
            loadedSongs.push_back(std::make_shared<const SetlistSong>(std::move(song)));
        }
        // Songs stored in the moment before the list was read follow it, and are kept with it.
        const bool storedEarly = !m_songs.empty();
        loadedSongs.insert(loadedSongs.end(), m_songs.begin(), m_songs.end());
        m_songs = std::move(loadedSongs);
        m_setlistLoaded = true;
        if (storedEarly) saveSetlist();
        const auto folders = m_notesLoader->padFolders();
        if (!folders.empty()) m_config = m_config.copyWith({.padFolder = folders.front()});
        emit catalogueChanged();
        emit setlistChanged();
        // The panels report whole configurations back: one that kept the configuration from
        // before the pad folder was chosen would drop the folder with the next tempo change.
        emit configChanged();
    });
    // The watcher is a child of this controller: when the screen closes first, the result is
    // dropped with it.
    watcher->setFuture(QtConcurrent::run([] {
        LoadedCatalogue loaded;
        try {
            loaded.folder = getNotesDirectory();
            loaded.catalogue = NotesLoader::readCatalogue(loaded.folder);
        } catch (const std::exception& error) {
            loaded.error = errorText(error);
        }
        return loaded;
    }));
}

AppConfig HomeScreenState::currentConfig() const {
    AppConfig live = m_config;
    live.noteId = m_padAudioService->currentNoteId();
    live.metronomeOn = m_metronomeService->running();
    return live;
}

std::optional<Note> HomeScreenState::noteOf(const AppConfig& config) const {
    if (!config.noteId) return std::nullopt;
    for (const Note& note : m_notesLoader->notes())
        if (note.id == *config.noteId) return note;
    return std::nullopt;
}

// The pad goes on untouched when the song asks for the key and timbre already sounding.
bool HomeScreenState::keepsSoundingPad(const AppConfig& newConfig) const {
    if (!m_transitions.keepPad || !newConfig.padFolder) return false;
    const std::optional<Note> note = noteOf(newConfig);
    return note && m_padAudioService->sounds(*note, QString::fromStdString(*newConfig.padFolder));
}

void HomeScreenState::applyConfig(const AppConfig& newConfig) {
    applySong(newConfig, std::nullopt);
}

// A recall, at once or on the bar line at stream frame `barLine`: there the click carries on
// into the song's settings from beat 1 (or ends), and every pad command lands on that frame too.
void HomeScreenState::applySong(const AppConfig& storedConfig,
                                std::optional<std::uint64_t> barLine) {
    // The song keeps what it stores; the speakers and the panels get what the controls allow.
    const AudibleConfig audible = AudibleConfig::of(storedConfig);
    const AppConfig& newConfig = audible.config;
    if (!audible.clamped.isEmpty())
        logDebug(QStringLiteral("[Home] Song values out of range, played as: ") +
                 audible.clamped.join(QStringLiteral(", ")));
    m_barLineAhead = barLine;
    const bool keepPad = keepsSoundingPad(newConfig);
    if (barLine) {
        m_metronomeService->changeOnDownbeat(*barLine, clickSettings(newConfig),
                                             newConfig.metronomeOn);
        if (!newConfig.metronomeOn) m_currentBeat.reset();
    } else {
        m_metronomeService->stop();
        m_metronomeService->apply(clickSettings(newConfig));
    }

    AppConfig next = newConfig;
    next.noteId = m_config.noteId;
    next.metronomeOn = m_config.metronomeOn;
    if (!newConfig.padFolder) next.padFolder = m_config.padFolder;
    m_config = next;

    {
        const CommandFrameScope stamp(m_engine, barLine.value_or(0));
        if (!keepPad) m_padAudioService->stopCurrent();
        m_padAudioService->setVolume(fraction(newConfig.padVol));
        m_padAudioService->setChannel(newConfig.padChannel);
        m_padAudioService->setFilters(newConfig.softPad, newConfig.lowCut);
        if (m_engine.isInitialized()) {
            try {
                m_engine.setGlobalVolume(fraction(newConfig.masterVol));
            } catch (const std::exception&) {
                // The master volume stays as it was; nothing else depends on it.
            }
        }
    }

    const std::optional<Note> note = noteOf(newConfig);
    if (!keepPad && note && newConfig.padFolder)
        startPad(*note, *newConfig.padFolder, barLine.value_or(0));
    if (!barLine && newConfig.metronomeOn) m_metronomeService->start();
    // One signal for the whole recall: every panel that shows a setting redraws once, and
    // the pad panel again when the key sounds (or fails to).
    emit configChanged();
    // On a bar line the click may end with the change.
    if (barLine) emit metronomeChanged();
}

void HomeScreenState::setTransitions(const TransitionOptions& options) {
    m_transitions = options;
    for (const auto& [key, option] : kTransitionKeys)
        m_preferences.setBoolean(QString::fromLatin1(key), options.*option);
    m_padAudioService->setFollowsLoop(options.keepPad);
    m_metronomeService->setCountIn(options.countIn);
    if (!options.changeOnDownbeat) m_arming->cancel();
    emit transitionsChanged();
}

std::optional<int> HomeScreenState::armedIndex() const {
    const SongRef& armed = m_arming->armed();
    if (!armed) return std::nullopt;
    for (std::size_t i = 0; i < m_songs.size(); ++i)
        if (m_songs[i] == armed) return static_cast<int>(i);
    return std::nullopt;
}

int HomeScreenState::activeIndex() const {
    if (!m_activeSongId) return -1;
    for (std::size_t i = 0; i < m_songs.size(); ++i) {
        if (m_songs[i]->id == *m_activeSongId) return static_cast<int>(i);
    }
    return -1;
}

void HomeScreenState::saveSetlist() {
    saveSongs(false);
}

void HomeScreenState::saveSongs(bool replacesWhole) {
    // Before the stored list is read, the songs here are only those added since: saving them
    // would put them in its place.
    if (!m_setlistLoaded) return;
    std::vector<SetlistSong> values;
    values.reserve(m_songs.size());
    for (const auto& song : m_songs) values.push_back(*song);
    QString error;
    if (!m_setlistStorage->save(values, &error, replacesWhole)) {
        logDebug(QStringLiteral("[Setlist] Error saving: ") + error);
    }
    // Said once: the setlist itself is safe, only the way back is not.
    if (!m_setlistStorage->takeHistoryProblem().isEmpty() && !m_historyProblemShown) {
        m_historyProblemShown = true;
        emit notice(QStringLiteral("Não foi possível guardar o histórico"));
    }
}

void HomeScreenState::onBeat(int beat) {
    m_currentBeat = beat;
    emit beatChanged();
}

void HomeScreenState::setSongs(std::vector<SongRef> songs, bool replacesWhole) {
    m_songs = std::move(songs);
    // A song armed for the bar line that is no longer in the list (removed, renamed, stored
    // over) does not come in.
    if (m_arming->armed() &&
        std::find(m_songs.begin(), m_songs.end(), m_arming->armed()) == m_songs.end())
        m_arming->cancel();
    emit setlistChanged();
    saveSongs(replacesWhole);
}

void HomeScreenState::replaceSongs(const std::vector<SetlistSong>& songs) {
    std::vector<SongRef> refs;
    refs.reserve(songs.size());
    for (const SetlistSong& song : songs) refs.push_back(std::make_shared<const SetlistSong>(song));
    const bool activeStays =
        m_activeSongId && std::any_of(songs.begin(), songs.end(), [this](const SetlistSong& s) {
            return s.id == *m_activeSongId;
        });
    if (!activeStays) m_activeSongId.reset();
    setSongs(std::move(refs), true);
}

QString HomeScreenState::exportSetlist(const QString& path) const {
    std::vector<SetlistSong> songs;
    for (const SongRef& song : m_songs) songs.push_back(*song);
    QString problem;
    SetlistFile::write(path, songs, &problem);
    return problem;
}

bool HomeScreenState::importSongs(const std::vector<SetlistSong>& songs, bool append) {
    std::vector<SetlistSong> current;
    for (const SongRef& song : m_songs) current.push_back(*song);
    std::vector<SetlistSong> merged =
        SetlistFile::merged(current, songs, append, [this] { return makeSongId(m_clock); });
    // The same limit as a file's: a list that could not be exported again is not made.
    if (merged.size() > static_cast<std::size_t>(SetlistFile::kMaxSongs)) return false;
    replaceSongs(merged);
    return true;
}

std::vector<SetlistVersion> HomeScreenState::setlistHistory() const {
    return m_setlistStorage->history().versions();
}

void HomeScreenState::restoreSetlist(const SetlistVersion& version) {
    // The save that follows keeps the list being replaced in the history.
    replaceSongs(version.songs);
}

// ---------------------------------------------------------------- stage keys

bool HomeScreenState::handleKeyEvent(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return false;
    switch (event.key()) {
        case Qt::Key_Space:
            toggleMetronome();
            return true;
        case Qt::Key_Escape:
            // A song armed for the bar line is taken back first; the music plays on.
            if (m_arming->armed())
                m_arming->cancel();
            else
                stopAll();
            return true;
        // Page turners and presenters send Page Up / Page Down: the same steps as the arrows.
        case Qt::Key_Left:
        case Qt::Key_PageUp:
            prevSong();
            return true;
        case Qt::Key_Right:
        case Qt::Key_PageDown:
            nextSong();
            return true;
        default:
            return false;
    }
}

void HomeScreenState::toggleMetronome() {
    if (m_metronomeService->running()) {
        // Without the click there is no bar line to wait for: the armed song is taken back.
        m_arming->cancel();
        m_metronomeService->stop();
        m_currentBeat.reset();
    } else {
        m_metronomeService->start();
    }
    emit metronomeChanged();
}

void HomeScreenState::stopAll() {
    m_arming->cancel();
    m_barLineAhead.reset();
    m_metronomeService->stop();
    m_padAudioService->stopCurrent();
    m_currentBeat.reset();
    emit metronomeChanged();
    emit padChanged();
}

void HomeScreenState::nextSong() {
    const int index = activeIndex();
    if (index < 0 || index >= static_cast<int>(m_songs.size()) - 1) return;
    recall(m_songs[static_cast<std::size_t>(index + 1)]);
}

void HomeScreenState::prevSong() {
    const int index = activeIndex();
    if (index <= 0) return;
    recall(m_songs[static_cast<std::size_t>(index - 1)]);
}

void HomeScreenState::selectSong(const SongRef& song) {
    if (song) recall(song);
}

void HomeScreenState::recallSongAt(int index) {
    if (index < 0 || index >= static_cast<int>(m_songs.size())) return;
    recall(m_songs[static_cast<std::size_t>(index)]);
}

void HomeScreenState::recall(const SongRef& song) {
    if (m_transitions.changeOnDownbeat && m_metronomeService->running()) {
        // A second press of the armed song takes it back.
        if (m_arming->armed() == song) {
            m_arming->cancel();
            return;
        }
        if (m_arming->arm(song)) {
            // Decoded now, the new key is ready when the bar line comes.
            const std::optional<Note> note = noteOf(song->config);
            if (note && song->config.padFolder && !keepsSoundingPad(song->config))
                m_padAudioService->prepare(*note, QString::fromStdString(*song->config.padFolder));
            return;
        }
    }
    m_arming->cancel();
    m_activeSongId = song->id;
    applyConfig(song->config);
    emit setlistChanged();
}

void HomeScreenState::recallOnBarLine(const SongRef& song, std::uint64_t frame) {
    m_activeSongId = song->id;
    applySong(song->config, frame);
    emit setlistChanged();
}

void HomeScreenState::renameSong(const SongRef& song, const std::string& newName) {
    std::vector<SongRef> songs = m_songs;
    // The song itself, not the first with its id: stored lists may hold two songs with one id.
    const auto it = std::find(songs.begin(), songs.end(), song);
    if (it != songs.end()) {
        *it = std::make_shared<const SetlistSong>(SetlistSong{(*it)->id, newName, (*it)->config});
    }
    setSongs(std::move(songs));
}

void HomeScreenState::updateSong(const SongRef& song) {
    std::vector<SongRef> songs = m_songs;
    const auto it = std::find(songs.begin(), songs.end(), song);
    if (it != songs.end()) {
        *it = std::make_shared<const SetlistSong>(
            SetlistSong{(*it)->id, (*it)->name, currentConfig()});
    }
    setSongs(std::move(songs));
}

void HomeScreenState::deleteSong(const SongRef& song) {
    std::vector<SongRef> songs = m_songs;
    const auto it = std::find(songs.begin(), songs.end(), song);
    if (it != songs.end()) songs.erase(it);
    if (song && m_activeSongId == song->id) m_activeSongId.reset();
    setSongs(std::move(songs));
}

void HomeScreenState::reorderSong(int from, int to) {
    const int count = static_cast<int>(m_songs.size());
    // Positions come from the setlist bar; anything out of range would move nothing sensible.
    if (from < 0 || from >= count || to < 0 || to >= count) return;
    std::vector<SongRef> songs = m_songs;
    const SongRef moved = songs[static_cast<std::size_t>(from)];
    songs.erase(songs.begin() + from);
    songs.insert(songs.begin() + to, moved);
    setSongs(std::move(songs));
}

void HomeScreenState::toggleSetlistEditing() {
    m_setlistEditing = !m_setlistEditing;
    emit setlistChanged();
}

void HomeScreenState::saveNewSong(const std::string& name) {
    const std::string id = makeSongId(m_clock);
    auto song = std::make_shared<const SetlistSong>(SetlistSong{id, name, currentConfig()});
    std::vector<SongRef> songs = m_songs;
    songs.push_back(std::move(song));
    m_songs = std::move(songs);
    m_activeSongId = id;
    emit setlistChanged();
    saveSetlist();
}

// ---------------------------------------------------------------- panel reports

std::optional<std::uint64_t> HomeScreenState::barLineAhead() const {
    if (!m_barLineAhead || !m_metronomeService->running() ||
        m_engine.framesRendered() >= *m_barLineAhead)
        return std::nullopt;
    return m_barLineAhead;
}

// A song handed on to its bar line has its click change waiting there: a setting given in the
// last moment before it goes into that change, so click and pad still change together on the
// bar line, and with what the panels now show.
bool HomeScreenState::changeWaitingClick() {
    const std::optional<std::uint64_t> barLine = barLineAhead();
    if (!barLine) return false;
    m_metronomeService->changeOnDownbeat(*barLine, clickSettings(m_config), true);
    return true;
}

void HomeScreenState::applyMetronomeConfig(const AppConfig& config) {
    m_config = config;
    emit configChanged();
    if (changeWaitingClick()) return;
    m_metronomeService->setBeatsPerMeasure(beatsPerMeasure(config));
    m_metronomeService->setAccent(config.accent);
    m_metronomeService->setSound(QString::fromStdString(config.metroSound));
    m_metronomeService->applyBpm();
}

void HomeScreenState::commitBpm() {
    if (!changeWaitingClick()) {
        m_metronomeService->setBpm(clampToInt(m_config.bpm));
        m_metronomeService->applyBpm();
    }
    emit configChanged();
}

void HomeScreenState::applyTappedBpm(int bpm) {
    // The panel or the pedal has shown the tapped tempo in the configuration already.
    if (!changeWaitingClick()) {
        m_metronomeService->setBpm(bpm);
        m_metronomeService->applyBpm();
    }
    emit configChanged();
}

void HomeScreenState::applyMixerConfig(const AppConfig& config) {
    m_config = config;
    emit configChanged();
    if (!changeWaitingClick()) {
        m_metronomeService->setVolume(fraction(config.metVol), fraction(config.masterVol));
        m_metronomeService->setChannel(config.metChannel);
    }
    m_padAudioService->setVolume(fraction(config.padVol));
    m_padAudioService->setChannel(config.padChannel);
    if (m_engine.isInitialized()) {
        try {
            m_engine.setGlobalVolume(fraction(config.masterVol));
        } catch (const std::exception&) {
            // The other mixer values still apply.
        }
    }
    m_padAudioService->setFilters(config.softPad, config.lowCut);
}

void HomeScreenState::togglePad(const Note& note) {
    if (m_padAudioService->currentNoteId() == note.id) {
        m_padAudioService->stopCurrent();
        emit padChanged();
        return;
    }
    std::string folder;
    if (m_config.padFolder) {
        folder = *m_config.padFolder;
    } else if (const auto folders = m_notesLoader->padFolders(); !folders.empty()) {
        folder = folders.front();
    }
    startPad(note, folder);
}

void HomeScreenState::startPad(const Note& note, const std::string& folder, std::uint64_t atFrame) {
    // The key sounds (or has failed) only once its file is loaded: the panels learn it then.
    const QPointer<HomeScreenState> self(this);
    m_padAudioService->playNote(note, QString::fromStdString(folder), atFrame).then(this, [self] {
        if (self) emit self->padChanged();
    });
}

void HomeScreenState::selectPadFolder(const std::string& folder) {
    m_config = m_config.copyWith({.padFolder = folder});
    emit configChanged();
}

}  // namespace velmora
