#include "session/stage_session.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "audio/audio_engine.h"
#include "audio/command_frame_scope.h"
#include "models/audible_config.h"
#include "models/guide_vocabulary.h"
#include "models/parameter_table.h"
#include "models/section_click_map.h"
#include "platform/debug_log.h"
#include "platform/preferences_store.h"
#include "services/audio_controller.h"
#include "services/metronome_service.h"
#include "services/notes_loader.h"
#include "services/notes_path_service.h"
#include "services/pad_audio_service.h"
#include "session/audible_changes.h"
#include "session/click_placement.h"
#include "session/downbeat_arming.h"
#include "session/output_devices.h"
#include "session/setlist_session.h"
#include "session/stage_services.h"

namespace velmora {
namespace {

// One handler for each command of a variant.
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// A level leaves the stored percent here, once, as the linear gain the services carry on.
double gain(const Parameter& level, std::int64_t percent) {
    return level.gain(static_cast<double>(percent));
}

// The song's pad swells, kept within the table's ranges whatever a caller built.
PadAudioService::Fades padFades(const AppConfig& config) {
    // A pad from silence starts at full level, as it always has, until the song asks for a
    // swell longer than the crossfade.
    const double fadeIn = params::padFadeIn.clamp(config.padFadeIn);
    return {.fadeInSeconds = fadeIn > params::padFadeIn.defaultValue ? fadeIn : 0.0,
            .fadeOutSeconds = params::padFadeOut.clamp(config.padFadeOut),
            .swellOnChange = config.padSwellOnChange};
}

// Stored tempos are taken as they are; the metronome clamps them to its own range anyway.
int clampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

std::vector<QString> sectionNames(const AppConfig& config) {
    std::vector<QString> names;
    names.reserve(config.sections.size());
    for (const SongSection& section : config.sections)
        names.push_back(QString::fromStdString(section.name));
    return names;
}

// The guide's recording of a section's name, when the guide has a word for it.
QByteArray guideWordOf(const QString& sectionName) {
    const std::optional<std::string> id = guideWordFor(sectionName.toStdString());
    return id ? MetronomeService::guideWordAsset(QString::fromStdString(*id)) : QByteArray();
}

MetronomeService::Settings clickSettings(const AppConfig& config) {
    const MetreInfo& metre = metreInfo(config.effectiveMetre());
    return {.bpm = clampToInt(config.bpm),
            .beatsPerMeasure = metre.beats,
            .accent = config.accent,
            .sound = QString::fromStdString(config.metroSound),
            .metVolume = gain(params::clickLevel, config.metVol),
            .masterVolume = gain(params::masterLevel, config.masterVol),
            .channel = config.metChannel,
            .eighthNotes = metre.eighthNotes,
            .groupStarts = groupStartBits(config.effectiveBeatGroups()),
            .clicksPerBeat = config.clicksPerBeat(),
            .subdivisionLevel = gain(params::subdivisionLevel, config.subdivisionVol),
            .map = clickMapSections(config.sections, config.subdivision),
            .sectionNames = sectionNames(config)};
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

StageSession::StageSession(StageServices& services, QObject* parent)
    : QObject(parent),
      m_engine(services.audio().engine()),
      m_preferences(services.preferences()),
      m_notes(services.notes()),
      m_metronome(services.metronome()),
      m_pad(services.pad()),
      m_setlist(new SetlistSession(m_preferences, this)),
      m_outputs(new OutputDevices(services.audio(), m_metronome, m_pad, this)),
      m_arming(new DownbeatArming(m_engine, m_metronome, this)) {
    for (const auto& [key, option] : kTransitionKeys)
        m_transitions.*option = m_preferences.boolean(QString::fromLatin1(key)).value_or(false);
    m_pad.setFollowsLoop(m_transitions.keepPad);
    m_metronome.setCountIn(m_transitions.countIn);
    connect(&services, &StageServices::beat, this, &StageSession::onBeat);
    m_metronome.setGuideWordSource(guideWordOf);
    m_metronome.setPositionCallback(
        [this](const MetronomeService::MapPosition& position) { onMapPosition(position); });
    m_metronome.setEndedCallback([this] { onMapEnded(); });
    connect(m_arming, &DownbeatArming::due, this, &StageSession::recallOnBarLine);
    connect(m_setlist, &SetlistSession::changed, this, &StageSession::onSetlistChanged);
    connect(m_setlist, &SetlistSession::notice, this, &StageSession::notice);
    connect(m_arming, &DownbeatArming::armedChanged, this, [this] {
        emit transitionsChanged();
        emit setlistChanged();
    });
}

StageSession::~StageSession() {
    // The metronome outlives the session: nothing of it may call back here.
    m_metronome.setPositionCallback({});
    m_metronome.setEndedCallback({});
}

void StageSession::onMapPosition(const MetronomeService::MapPosition& position) {
    const std::vector<SongSection>& map = m_config.sections;
    const auto index = static_cast<std::size_t>(position.section);
    const std::string name = index < map.size() ? map[index].name : std::string();
    const bool starts = !m_section || m_section->index != position.section || position.bar == 0;
    m_section =
        HeardSection{position.section, name, position.bar + 1, position.bars, position.beatsPerBar};
    emit sectionChanged();
    if (starts) emit sectionStarted(position.section);
}

void StageSession::onMapEnded() {
    // The song's last bar has sounded: the click is off, as if stopped on its bar line.
    m_section.reset();
    m_currentBeat.reset();
    m_arming->cancel();
    emit sectionChanged();
    emit metronomeChanged();
}

void StageSession::start() {
    initAudioEngine();
    load();
}

bool StageSession::metronomeRunning() const {
    return m_metronome.running();
}

const NotesLoader& StageSession::catalogue() const {
    return m_notes;
}

std::optional<std::string> StageSession::currentNoteId() const {
    return m_pad.currentNoteId();
}

// ---------------------------------------------------------------- start-up and configuration

void StageSession::initAudioEngine() {
    try {
        m_engine.init();
        m_outputs->refresh();
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[Audio] Error initializing: ") + errorText(error));
    }
    m_metronome.loadSounds();
    // The services begin from their own defaults (a click of 120 at full level, a pad at full
    // level): the first press must sound what the panels show.
    m_metronome.setBpm(clampToInt(m_config.bpm));
    m_sent.reset();
    applyChanges(m_config);
}

void StageSession::changeDevice(const PlaybackDevice& device) {
    m_outputs->change(device, gain(params::masterLevel, m_config.masterVol));
}

void StageSession::load() {
    readCatalogue([this] {
        m_setlist->loadStored();
        const auto folders = m_notes.padFolders();
        if (!folders.empty()) m_config = m_config.copyWith({.padFolder = folders.front()});
        emit catalogueChanged();
        emit setlistChanged();
        // The panels report whole configurations back: one that kept the configuration from
        // before the pad folder was chosen would drop the folder with the next tempo change.
        emit configChanged();
    });
}

void StageSession::reloadCatalogue() {
    readCatalogue([this] {
        const auto folders = m_notes.padFolders();
        const bool folderKept =
            m_config.padFolder &&
            std::find(folders.begin(), folders.end(), *m_config.padFolder) != folders.end();
        const bool folderChanges = !folders.empty() && !folderKept;
        if (folderChanges) m_config = m_config.copyWith({.padFolder = folders.front()});
        emit catalogueChanged();
        if (folderChanges) emit configChanged();
    });
}

void StageSession::readCatalogue(std::function<void()> installed) {
    auto* watcher = new QFutureWatcher<LoadedCatalogue>(this);
    connect(
        watcher, &QFutureWatcher<LoadedCatalogue>::finished, this,
        [this, watcher, installed = std::move(installed)] {
            LoadedCatalogue loaded = watcher->result();
            watcher->deleteLater();
            if (loaded.error.isEmpty()) {
                m_notes.apply(loaded.folder, std::move(loaded.catalogue));
            } else {
                // Without a notes folder the pads cannot sound; the keys still show.
                logDebug(QStringLiteral("[Home] Could not open the notes folder: ") + loaded.error);
                m_notes.apply(QString(), NotesLoader::builtInCatalogue());
            }
            installed();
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

AppConfig StageSession::currentConfig() const {
    AppConfig live = m_config;
    live.noteId = m_pad.currentNoteId();
    live.metronomeOn = m_metronome.running();
    return live;
}

std::optional<Note> StageSession::noteOf(const AppConfig& config) const {
    if (!config.noteId) return std::nullopt;
    return noteWithId(*config.noteId);
}

std::optional<Note> StageSession::noteWithId(const std::string& id) const {
    for (const Note& note : m_notes.notes())
        if (note.id == id) return note;
    return std::nullopt;
}

// The pad goes on untouched when the song asks for the key and timbre already sounding.
bool StageSession::keepsSoundingPad(const AppConfig& newConfig) const {
    if (!m_transitions.keepPad || !newConfig.padFolder) return false;
    const std::optional<Note> note = noteOf(newConfig);
    return note && m_pad.sounds(*note, QString::fromStdString(playedFolder(*newConfig.padFolder)));
}

void StageSession::applyConfig(const AppConfig& newConfig) {
    applySong(newConfig, std::nullopt);
}

// A recall, at once or on the bar line at stream frame `barLine`: there the click carries on
// into the song's settings from beat 1 (or ends), and every pad command lands on that frame too.
void StageSession::applySong(const AppConfig& storedConfig, std::optional<std::uint64_t> barLine) {
    // The song keeps what it stores; the speakers and the panels get what the controls allow.
    const AudibleConfig audible = AudibleConfig::of(storedConfig);
    const AppConfig& newConfig = audible.config;
    if (!audible.clamped.isEmpty())
        logDebug(QStringLiteral("[Home] Song values out of range, played as: ") +
                 audible.clamped.join(QStringLiteral(", ")));
    m_barLineAhead = barLine;
    const bool wasRunning = m_metronome.running();
    const bool keepPad = keepsSoundingPad(newConfig);
    m_metronome.setGuide(newConfig.spokenGuide);
    if (barLine) {
        m_metronome.changeOnDownbeat(*barLine, clickSettings(newConfig), newConfig.metronomeOn);
        if (!newConfig.metronomeOn) m_currentBeat.reset();
    } else {
        m_metronome.stop();
        m_metronome.apply(clickSettings(newConfig));
        clearSection();
    }

    const std::int64_t tempoBefore = m_config.bpm;
    AppConfig next = newConfig;
    next.noteId = m_config.noteId;
    next.metronomeOn = m_config.metronomeOn;
    if (!newConfig.padFolder) next.padFolder = m_config.padFolder;
    m_config = next;
    m_sent = next;

    const std::optional<Note> note = noteOf(newConfig);
    const bool startsPad = !keepPad && note && newConfig.padFolder;
    // The new song's own swells: its pad replacing the old one is a key change.
    m_pad.setFades(padFades(newConfig));
    {
        const CommandFrameScope stamp(m_engine, barLine.value_or(0));
        if (startsPad)
            m_pad.stopForChange();
        else if (!keepPad)
            m_pad.stopCurrent();
        m_pad.setVolume(gain(params::padLevel, newConfig.padVol));
        m_pad.setChannel(newConfig.padChannel);
        m_pad.setFilters(newConfig.softPad, newConfig.lowCut);
        if (m_engine.isInitialized()) {
            try {
                m_engine.setGlobalVolume(gain(params::masterLevel, newConfig.masterVol));
            } catch (const std::exception&) {
                // The master volume stays as it was; nothing else depends on it.
            }
        }
    }

    if (startsPad) startPad(*note, *newConfig.padFolder, barLine.value_or(0));
    if (!barLine && newConfig.metronomeOn) m_metronome.start(placeStart(wasRunning));
    if (m_config.bpm != tempoBefore)
        emit tempoChanged(static_cast<double>(m_config.bpm), TempoSource::recalled);
    // One signal for the whole recall: every panel that shows a setting redraws once, and
    // the pad panel again when the key sounds (or fails to).
    emit configChanged();
    // On a bar line the click may end with the change; at once, a song may start or stop it.
    if (barLine || m_metronome.running() != wasRunning) emit metronomeChanged();
}

void StageSession::setTransitions(const TransitionOptions& options) {
    m_transitions = options;
    for (const auto& [key, option] : kTransitionKeys)
        m_preferences.setBoolean(QString::fromLatin1(key), options.*option);
    m_pad.setFollowsLoop(options.keepPad);
    m_metronome.setCountIn(options.countIn);
    if (!options.changeOnDownbeat) m_arming->cancel();
    emit transitionsChanged();
}

std::optional<int> StageSession::armedIndex() const {
    const SongRef& armed = m_arming->armed();
    if (!armed) return std::nullopt;
    const std::vector<SongRef>& songs = m_setlist->songs();
    for (std::size_t i = 0; i < songs.size(); ++i)
        if (songs[i] == armed) return static_cast<int>(i);
    return std::nullopt;
}

void StageSession::onBeat(int beat) {
    m_currentBeat = beat;
    emit beatChanged();
}

// ---------------------------------------------------------------- stage keys

void StageSession::perform(const StageCommand& command) {
    namespace is = stage_command;
    std::visit(Overloaded{
                   [this](const is::NextSong&) { nextSong(); },
                   [this](const is::PreviousSong&) { prevSong(); },
                   [this](const is::SelectSong& select) { recallSongAt(select.index); },
                   [this](const is::ToggleClick&) { toggleMetronome(); },
                   [this](const is::StartClick&) {
                       if (!metronomeRunning()) toggleMetronome();
                   },
                   [this](const is::StopClick&) {
                       if (metronomeRunning()) toggleMetronome();
                   },
                   [this](const is::StopAll&) { stopAll(); },
                   [this](const is::TakeBackOrStopAll&) {
                       // A song armed for the bar line is taken back first; the music plays on.
                       if (m_arming->armed())
                           m_arming->cancel();
                       else
                           stopAll();
                   },
                   [this](const is::Tap&) { tap(); },
                   [this](const is::SetTempo& tempo) { setTempo(tempo.bpm, TempoSource::remote); },
                   [this](const is::TogglePad& pad) {
                       if (const std::optional<Note> note = noteWithId(pad.noteId))
                           togglePad(*note);
                   },
                   [this](const is::SetFader& fader) { setFader(fader.fader, fader.percent); },
                   [this](const is::NextSection&) { m_metronome.nextSection(); },
                   [this](const is::RestartSection&) { m_metronome.restartSection(); },
               },
               command);
}

void StageSession::setFader(stage_command::Fader fader, int percent) {
    AppConfig config = m_config;
    switch (fader) {
        case stage_command::Fader::pad:
            config.padVol = params::padLevel.clampWhole(percent);
            break;
        case stage_command::Fader::click:
            config.metVol = params::clickLevel.clampWhole(percent);
            break;
        case stage_command::Fader::master:
            config.masterVol = params::masterLevel.clampWhole(percent);
            break;
    }
    applyPanelConfig(config);
}

void StageSession::tap() {
    const std::optional<std::int64_t> bpm = m_taps.handleTap();
    if (!bpm) return;
    setTempo(static_cast<double>(*bpm), TempoSource::tapped);
}

void StageSession::setTempo(double bpm, TempoSource source) {
    const double exact = params::tempo.clamp(bpm);
    const std::int64_t shown = std::llround(exact);
    m_config = m_config.copyWith({.bpm = shown});
    if (m_sent) m_sent->bpm = shown;
    if (source == TempoSource::linkPeer) {
        // The click runs on: the Link adapter moves it onto the session's grid at the peer's
        // exact tempo from its next click.
        m_metronome.setBpm(static_cast<int>(shown));
    } else if (!changeWaitingClick()) {
        m_metronome.changeTempo(static_cast<int>(shown), placeStart(true));
    }
    emit tempoChanged(bpm, source);
    emit configChanged();
}

std::optional<MetronomeService::StartPoint> StageSession::placeStart(bool carriesOn) const {
    return m_placement ? m_placement->startPoint(carriesOn) : std::nullopt;
}

void StageSession::toggleMetronome() {
    if (m_metronome.running()) {
        // Without the click there is no bar line to wait for: the armed song is taken back.
        m_arming->cancel();
        m_metronome.stop();
        m_currentBeat.reset();
        clearSection();
    } else {
        m_metronome.start(placeStart(false));
    }
    emit metronomeChanged();
}

void StageSession::stopAll() {
    m_arming->cancel();
    m_barLineAhead.reset();
    m_metronome.stop();
    m_pad.stopCurrent();
    m_currentBeat.reset();
    clearSection();
    emit metronomeChanged();
    emit padChanged();
}

void StageSession::clearSection() {
    if (!m_section) return;
    m_section.reset();
    emit sectionChanged();
}

void StageSession::nextSong() {
    const int index = m_setlist->activeIndex();
    if (index < 0) return;
    if (const SongRef next = m_setlist->songAt(index + 1)) recall(next);
}

void StageSession::prevSong() {
    const int index = m_setlist->activeIndex();
    if (index <= 0) return;
    recall(m_setlist->songAt(index - 1));
}

void StageSession::selectSong(const SongRef& song) {
    if (song) recall(song);
}

void StageSession::recallSongAt(int index) {
    if (const SongRef song = m_setlist->songAt(index)) recall(song);
}

void StageSession::recall(const SongRef& song) {
    if (m_transitions.changeOnDownbeat && m_metronome.running()) {
        // A second press of the armed song takes it back.
        if (m_arming->armed() == song) {
            m_arming->cancel();
            return;
        }
        if (m_arming->arm(song)) {
            // Decoded now, the new key is ready when the bar line comes.
            const std::optional<Note> note = noteOf(song->config);
            if (note && song->config.padFolder && !keepsSoundingPad(song->config))
                m_pad.prepare(*note, QString::fromStdString(playedFolder(*song->config.padFolder)));
            return;
        }
    }
    m_arming->cancel();
    m_setlist->setActive(song->id);
    applyConfig(song->config);
    emit setlistChanged();
    emit songRecalled(song, std::nullopt);
}

void StageSession::recallOnBarLine(const SongRef& song, std::uint64_t frame) {
    m_setlist->setActive(song->id);
    applySong(song->config, frame);
    emit setlistChanged();
    emit songRecalled(song, frame);
}

void StageSession::onSetlistChanged() {
    // A song armed for the bar line that is no longer in the list (removed, renamed, stored
    // over) does not come in.
    const std::vector<SongRef>& songs = m_setlist->songs();
    if (m_arming->armed() &&
        std::find(songs.begin(), songs.end(), m_arming->armed()) == songs.end())
        m_arming->cancel();
    emit setlistChanged();
}

void StageSession::updateSong(const SongRef& song) {
    m_setlist->updateSong(song, currentConfig());
}

void StageSession::saveNewSong(const std::string& name, std::vector<MidiOutMessage> midiOut,
                               std::vector<SongSection> sections, bool spokenGuide) {
    const AppConfig config =
        currentConfig().copyWith({.sections = std::move(sections), .spokenGuide = spokenGuide});
    m_setlist->addSong(name, config, std::move(midiOut));
    // The new song is the one on: its map is the click's from now on.
    if (config.sections != m_config.sections || spokenGuide != m_config.spokenGuide)
        takeMap(config.sections, spokenGuide);
}

void StageSession::setSongMap(const SongRef& song, std::vector<SongSection> sections,
                              bool spokenGuide) {
    if (!song || (song->config.sections == sections && song->config.spokenGuide == spokenGuide))
        return;
    const bool active = m_setlist->activeSongId() == song->id;
    const AppConfig config =
        song->config.copyWith({.sections = std::move(sections), .spokenGuide = spokenGuide});
    m_setlist->updateSong(song, config);
    if (active) takeMap(config.sections, spokenGuide);
}

void StageSession::takeMap(const std::vector<SongSection>& sections, bool spokenGuide) {
    m_config = m_config.copyWith({.sections = sections, .spokenGuide = spokenGuide});
    if (m_sent) {
        m_sent->sections = m_config.sections;
        m_sent->spokenGuide = spokenGuide;
    }
    m_metronome.setMap(clickMapSections(m_config.sections, m_config.subdivision),
                       sectionNames(m_config));
    m_metronome.setGuide(spokenGuide);
    emit configChanged();
}

// ---------------------------------------------------------------- panel reports

std::optional<std::uint64_t> StageSession::barLineAhead() const {
    if (!m_barLineAhead || !m_metronome.running() || m_engine.framesRendered() >= *m_barLineAhead)
        return std::nullopt;
    return m_barLineAhead;
}

// A song handed on to its bar line has its click change waiting there: a setting given in the
// last moment before it goes into that change, so click and pad still change together on the
// bar line, and with what the panels now show.
bool StageSession::changeWaitingClick() {
    const std::optional<std::uint64_t> barLine = barLineAhead();
    if (!barLine) return false;
    m_metronome.changeOnDownbeat(*barLine, clickSettings(m_config), true);
    return true;
}

void StageSession::applyPanelConfig(const AppConfig& config) {
    applyChanges(config);
}

void StageSession::applyChanges(const AppConfig& next) {
    using Send = AudibleChanges::Send;
    const std::optional<AppConfig> sent = std::exchange(m_sent, next);
    m_config = next;
    emit configChanged();
    const AudibleChanges changes =
        sent ? AudibleChanges::between(*sent, next) : AudibleChanges::all();
    // A click change waiting for its bar line takes these settings instead (changeWaitingClick).
    if (!changes.touchesClick() || !changeWaitingClick()) {
        if (changes.has(Send::clickMetre)) {
            const MetronomeService::Settings click = clickSettings(next);
            m_metronome.setMetre(click.beatsPerMeasure, click.eighthNotes.value_or(false),
                                 click.groupStarts.value_or(0U));
        }
        if (changes.has(Send::clickSubdivision))
            m_metronome.setSubdivision(next.clicksPerBeat(),
                                       gain(params::subdivisionLevel, next.subdivisionVol));
        if (changes.has(Send::clickAccent)) m_metronome.setAccent(next.accent);
        if (changes.has(Send::clickSound))
            m_metronome.setSound(QString::fromStdString(next.metroSound));
        if (changes.has(Send::clickLevel))
            m_metronome.setVolume(gain(params::clickLevel, next.metVol),
                                  gain(params::masterLevel, next.masterVol));
        if (changes.has(Send::clickRoute)) m_metronome.setChannel(next.metChannel);
        if (changes.restartsClick()) m_metronome.applyBpm(placeStart(true));
    }
    if (changes.has(Send::padLevel)) m_pad.setVolume(gain(params::padLevel, next.padVol));
    if (changes.has(Send::padRoute)) m_pad.setChannel(next.padChannel);
    if (changes.has(Send::masterLevel) && m_engine.isInitialized()) {
        try {
            m_engine.setGlobalVolume(gain(params::masterLevel, next.masterVol));
        } catch (const std::exception&) {
            // The other values still apply.
        }
    }
    if (changes.has(Send::padTone)) m_pad.setFilters(next.softPad, next.lowCut);
    // Stored only: the next start or stop takes them, nothing sounding changes.
    m_pad.setFades(padFades(next));
    if (!sent || sent->spokenGuide != next.spokenGuide) m_metronome.setGuide(next.spokenGuide);
}

void StageSession::togglePad(const Note& note) {
    if (m_pad.currentNoteId() == note.id) {
        m_pad.stopCurrent();
        emit padChanged();
        return;
    }
    startPad(note, m_config.padFolder.value_or(std::string()));
}

std::optional<std::string> StageSession::padFolderPlayed() const {
    if (!m_config.padFolder && m_notes.padFolders().empty()) return std::nullopt;
    return playedFolder(m_config.padFolder.value_or(std::string()));
}

void StageSession::renamePadFolder(const std::string& from, const std::string& to) {
    m_setlist->renamePadFolder(from, to);
    if (m_config.padFolder != from) return;
    m_config = m_config.copyWith({.padFolder = to});
    emit configChanged();
}

std::string StageSession::playedFolder(const std::string& chosen) const {
    const auto folders = m_notes.padFolders();
    if (folders.empty() || std::find(folders.begin(), folders.end(), chosen) != folders.end())
        return chosen;
    return folders.front();
}

void StageSession::startPad(const Note& note, const std::string& folder, std::uint64_t atFrame) {
    // The key sounds (or has failed) only once its file is loaded: the panels learn it then.
    const QPointer<StageSession> self(this);
    m_pad.playNote(note, QString::fromStdString(playedFolder(folder)), atFrame).then(this, [self] {
        if (self) emit self->padChanged();
    });
}

void StageSession::selectPadFolder(const std::string& folder) {
    m_config = m_config.copyWith({.padFolder = folder});
    emit configChanged();
}

}  // namespace velmora
