/*
 * Builds the main screen and keeps its panels in step with the stage session. Data goes round one
 * way: a panel's report becomes a call or command on the session, the session signals which
 * concern changed, and the matching refresh method reads the session again and hands the panel new
 * inputs. Construction order matters: bindPanels needs the four panels and makes the setlist file
 * flow that the constructor uses next, and the settings flow must exist before the stage view's
 * inputs are read. The modules and the stage view share one place in the column, with one giving
 * way to the other.
 */
#include "screens/home_screen.h"

#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "desktop/app_context.h"
#include "platform/preferences_store.h"
#include "screens/home_header.h"
#include "screens/midi_setup_flow.h"
#include "screens/pad_import_flow.h"
#include "screens/remote_setup_flow.h"
#include "screens/setlist_file_flow.h"
#include "screens/settings_flow.h"
#include "services/notes_loader.h"
#include "session/output_devices.h"
#include "session/setlist_session.h"
#include "session/stage_session.h"
#include "stage/stage.h"
#include "stage/stage_keys.h"
#include "stage/stage_remote.h"
#include "widgets/dialogs/about_dialog.h"
#include "widgets/dialogs/blessing_modal.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/dialogs/save_song_modal.h"
#include "widgets/kit/equipment_module.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/status_chip.h"
#include "widgets/metronome/metronome_panel.h"
#include "widgets/mixer/mixer_panel.h"
#include "widgets/pad/pad_panel.h"
#include "widgets/setlist/setlist_bar.h"
#include "widgets/setlist/song_summary.h"
#include "widgets/stage/stage_view.h"

namespace velmora {
namespace {

// The metronome and the mixer keep these widths at any window size; the pad has none because it
// takes what is left.
constexpr int kMetronomeWidth = 300;
constexpr int kMixerWidth = 270;
constexpr int kGap = 10;

// Thin bars in the modules' border colour, wide enough to take with the mouse.
QString modulesScrollStyle() {
    // The single arg() fills both %1 markers, so the horizontal and vertical handles cannot differ
    // in colour.
    return QStringLiteral(
               "QScrollArea { background: transparent; border: none; }"
               "QScrollBar:horizontal { height: 8px; background: transparent; margin: 0; }"
               "QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
               "QScrollBar::handle:horizontal { background: %1; border-radius: 4px;"
               " min-width: 40px; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 4px;"
               " min-height: 40px; }"
               "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(kit::styleColour(kit::kFrameBorder));
}

// Copies the songs out of their shared references, so the bar holds values of its own. Order and
// count are kept, which lets a position in the bar stand for the same position in the session's
// list. Each reference is dereferenced unchecked and must not be null.
std::vector<SetlistSong> songValues(const std::vector<SongRef>& songs) {
    std::vector<SetlistSong> values;
    values.reserve(songs.size());
    for (const auto& song : songs) values.push_back(*song);
    return values;
}

}  // namespace

HomeScreen::HomeScreen(AppContext& context, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HomeScreen"));
    // Accepts focus by Tab and by click, so that keyPressEvent can receive the stage keys.
    setFocusPolicy(Qt::StrongFocus);
    Stage& stage = context.stage();
    m_stage = &stage;
    m_state = &stage.session();
    StageSession& state = *m_state;

    // The panels start with placeholder inputs and no parent. They get a parent when they are
    // placed in a module or layout further down, and their real contents from the refresh calls
    // that end the constructor.
    m_metronomePanel =
        new MetronomePanel(MetronomePanel::Inputs{state.config(), false, std::nullopt});
    m_padPanel = new PadPanel(PadPanel::Inputs{});
    m_mixerPanel = new MixerPanel(MixerPanelInputs{state.config(), {}, std::nullopt});
    m_setlistBar = new SetlistBar(SetlistBarInputs{});
    // Must come after the four panels are made and before the remote's notice is connected below,
    // since this call creates m_setlistFiles.
    bindPanels();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, kGap);
    column->setSpacing(0);
    auto* header = new HomeHeader([this] { showAbout(); }, this);
    header->setContentsMargins(kGap, 0, kGap, 0);
    column->addWidget(header);
    m_midiSetup =
        new MidiSetupFlow(this, *header->midiChip(), stage.midiControl(), &stage.midiOut(), this);
    m_remoteSetup = new RemoteSetupFlow(this, *header->remoteChip(), stage.remote(), this);
    // The remote's notices go through the same flow as the session's own, connected in bindPanels.
    connect(&stage.remote(), &StageRemote::notice, m_setlistFiles,
            [this](const QString& text) { m_setlistFiles->notify(text, true); });
    m_settings = new SettingsFlow(this, *header->settingsChip(), *header->linkChip(), state,
                                  &stage.link(), context.preferences(), this);
    column->addWidget(buildModules(), 1);
    // Has the same stretch as the modules area above it. A hidden widget takes no room in a
    // layout, so whichever of the two is shown fills the space between the header and the setlist
    // bar.
    m_stageView = new StageView(this);
    m_stageView->setObjectName(QStringLiteral("stageView"));
    m_stageView->hide();
    column->addWidget(m_stageView, 1);
    m_stageChip = header->stageChip();
    connect(m_stageChip, &StatusChip::clicked, this, &HomeScreen::toggleStageView);
    auto* stageKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    // The key works while the focus is on this screen or on a control inside it, so F10 does not
    // depend on the screen itself holding the focus as the stage keys do.
    stageKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(stageKey, &QShortcut::activated, this, &HomeScreen::toggleStageView);
    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(kGap, kGap, kGap, 0);
    // The bar has no parent yet; it becomes a child of this screen when the row is added to the
    // column.
    barRow->addWidget(m_setlistBar);
    column->addLayout(barRow);
    auto* fullScreenKey = new QShortcut(QKeySequence(Qt::Key_F11), this);
    fullScreenKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(fullScreenKey, &QShortcut::activated, this, &HomeScreen::toggleFullScreen);

    // Each panel redraws for the concerns it shows, and for nothing else.
    for (auto concern : {&StageSession::configChanged, &StageSession::metronomeChanged})
        connect(&state, concern, this, &HomeScreen::refreshMetronome);
    for (auto concern :
         {&StageSession::configChanged, &StageSession::padChanged, &StageSession::catalogueChanged})
        connect(&state, concern, this, &HomeScreen::refreshPad);
    connect(&state, &StageSession::configChanged, this, &HomeScreen::refreshMixer);
    connect(&state.outputs(), &OutputDevices::changed, this, &HomeScreen::refreshMixer);
    for (auto concern : {&StageSession::setlistChanged, &StageSession::catalogueChanged})
        connect(&state, concern, this, &HomeScreen::refreshSetlist);
    // A beat has its own light path: rebuildBeat changes two fields and leaves the rest of the
    // inputs alone.
    connect(&state, &StageSession::beatChanged, this, &HomeScreen::rebuildBeat);
    for (auto redraw : {&HomeScreen::refreshSetlist, &HomeScreen::refreshStageView,
                        &HomeScreen::refreshMetronome})
        connect(&state, &StageSession::sectionChanged, this, redraw);
    for (auto concern : {&StageSession::configChanged, &StageSession::metronomeChanged,
                         &StageSession::setlistChanged, &StageSession::catalogueChanged})
        connect(&state, concern, this, &HomeScreen::refreshStageView);
    // The flash setting is read from the settings flow and not from the session, so no session
    // signal would announce its change.
    connect(m_settings, &SettingsFlow::stageFlashChanged, this, &HomeScreen::refreshStageView);
    // The first fill, as no signal has come yet. The stage view is left out because it is hidden;
    // toggleStageView fills it when it opens.
    refreshMetronome();
    refreshPad();
    refreshMixer();
    refreshSetlist();
    // The engine, the device list and the catalogue start once the first frame is on screen.
}

QWidget* HomeScreen::buildModules() {
    // Below the size at which every module holds its controls whole, the modules scroll; the
    // header and the setlist bar stay in view.
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("modulesArea"));
    area->setFrameShape(QFrame::NoFrame);
    // The content grows with the area, and scroll bars appear only once the area is smaller than
    // the content's minimum size.
    area->setWidgetResizable(true);
    // A scroll area takes focus on a click by default and would then use the arrow keys for
    // scrolling, keeping Left and Right from the stage.
    area->setFocusPolicy(Qt::NoFocus);
    area->viewport()->setAutoFillBackground(false);
    area->setStyleSheet(modulesScrollStyle());
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("modules"));
    content->setAutoFillBackground(false);
    auto* modules = new QHBoxLayout(content);
    modules->setContentsMargins(kGap, kGap, kGap, 0);
    modules->setSpacing(kGap);
    auto* metronomeModule =
        new EquipmentModule(QStringLiteral("METRONOME"), m_metronomePanel, content);
    metronomeModule->setFixedWidth(kMetronomeWidth);
    auto* mixerModule = new EquipmentModule(QStringLiteral("MIXER"), m_mixerPanel, content);
    mixerModule->setFixedWidth(kMixerWidth);
    modules->addWidget(metronomeModule);
    // The only module with a stretch, so it takes the remaining width. With a content width of
    // 1000, the margins use 20, the two gaps 20 and the fixed modules 570, which leaves the pad
    // 390.
    modules->addWidget(new EquipmentModule(QStringLiteral("PAD"), m_padPanel, content), 1);
    modules->addWidget(mixerModule);
    area->setWidget(content);
    m_modulesArea = area;
    return area;
}

void HomeScreen::toggleFullScreen() {
    QWidget* shown = window();
    // Flips only the full-screen bit. A maximized window keeps its maximized bit meanwhile and is
    // maximized again on the way back.
    shown->setWindowState(shown->windowState() ^ Qt::WindowFullScreen);
}

HomeScreen::~HomeScreen() = default;

// Connects what the panels report to what the session does. Handlers that touch only the session
// use it as their context object, so they are disconnected if it goes away; those that use members
// of the screen have the screen as context.
void HomeScreen::bindPanels() {
    StageSession* state = m_state;
    connect(m_metronomePanel, &MetronomePanel::configProposed, state,
            &StageSession::applyPanelConfig);
    // The tempo is taken from the session's configuration and not from the signal, so what is set
    // is the value the configuration holds at that moment.
    connect(m_metronomePanel, &MetronomePanel::tempoCommitted, state, [state] {
        state->setTempo(static_cast<double>(state->config().bpm), TempoSource::typed);
    });
    connect(m_metronomePanel, &MetronomePanel::startStopPressed, state,
            [state] { state->perform(stage_command::ToggleClick{}); });
    connect(m_metronomePanel, &MetronomePanel::tapPressed, state,
            [state] { state->perform(stage_command::Tap{}); });
    connect(m_padPanel, &PadPanel::padFolderChosen, state, &StageSession::selectPadFolder);
    connect(m_padPanel, &PadPanel::noteTapped, state,
            [state](const Note& note) { state->perform(stage_command::TogglePad{note.id}); });
    connect(m_padPanel, &PadPanel::downloadRequested, this, &HomeScreen::soundsDownloadRequested);
    auto* padImport = new PadImportFlow(this, *state, this);
    // No member keeps this flow, so the object name is what it can be looked up by.
    padImport->setObjectName(QStringLiteral("padImportFlow"));
    connect(m_padPanel, &PadPanel::importRequested, padImport, &PadImportFlow::open);
    // Lays only the three swell fields over the current configuration, so a tempo or volume
    // changed since the pad panel was last drawn is not put back.
    connect(m_padPanel, &PadPanel::swellsProposed, state, [state](const PadSwellRow::Inputs& s) {
        state->applyPanelConfig(state->config().copyWith({.padFadeIn = s.fadeInSeconds,
                                                          .padFadeOut = s.fadeOutSeconds,
                                                          .padSwellOnChange = s.swellOnChange}));
    });
    connect(m_mixerPanel, &MixerPanel::configProposed, state, &StageSession::applyPanelConfig);
    connect(m_mixerPanel, &MixerPanel::deviceChosen, state, &StageSession::changeDevice);

    // The bar names songs by their place in the list it shows, which is the controller's list
    // as of the last setlistChanged: the bar is rebuilt on every change before it can report.
    SetlistSession* setlist = &state->setlist();
    connect(m_setlistBar, &SetlistBar::editToggled, setlist, &SetlistSession::toggleEditing);
    connect(m_setlistBar, &SetlistBar::songChosen, state,
            [state](int position) { state->perform(stage_command::SelectSong{position}); });
    connect(m_setlistBar, &SetlistBar::storeRequested, this,
            [this](int position) { m_state->updateSong(songAt(position)); });
    connect(m_setlistBar, &SetlistBar::removeRequested, this,
            [this](int position) { m_state->setlist().deleteSong(songAt(position)); });
    // The song is looked up by position again for the second call, because a reference taken
    // before the rename could still name the value it replaced. This relies on a rename leaving
    // the order of the list alone.
    connect(m_setlistBar, &SetlistBar::renameRequested, this,
            [this](int position, const QString& name, const std::vector<SongSection>& sections,
                   bool spokenGuide) {
                m_state->setlist().renameSong(songAt(position), name.toStdString());
                m_state->setSongMap(songAt(position), sections, spokenGuide);
            });
    connect(m_setlistBar, &SetlistBar::midiOutRequested, this,
            [this](int position, const std::vector<MidiOutMessage>& messages) {
                m_state->setlist().setSongMidiOut(songAt(position), messages);
            });
    connect(m_setlistBar, &SetlistBar::addRequested, this, &HomeScreen::showSaveModal);
    connect(m_setlistBar, &SetlistBar::previousRequested, state,
            [state] { state->perform(stage_command::PreviousSong{}); });
    connect(m_setlistBar, &SetlistBar::nextRequested, state,
            [state] { state->perform(stage_command::NextSong{}); });
    connect(m_setlistBar, &SetlistBar::moveRequested, setlist, &SetlistSession::reorderSong);
    // Made before the connections below, which take it as their receiver.
    m_setlistFiles = new SetlistFileFlow(this, *setlist, this);
    connect(m_setlistBar, &SetlistBar::exportRequested, m_setlistFiles,
            &SetlistFileFlow::exportSetlist);
    connect(m_setlistBar, &SetlistBar::importRequested, m_setlistFiles,
            &SetlistFileFlow::importSetlist);
    connect(m_setlistBar, &SetlistBar::historyRequested, m_setlistFiles,
            &SetlistFileFlow::showHistory);
    connect(state, &StageSession::notice, m_setlistFiles,
            [this](const QString& text) { m_setlistFiles->notify(text, true); });
}

// This and the three accessors after it are defined here because the header only declares Stage.
MidiControl& HomeScreen::midi() {
    return m_stage->midiControl();
}

StageRemote& HomeScreen::remote() {
    return m_stage->remote();
}

StageLink& HomeScreen::link() {
    return m_stage->link();
}

StageMidiOut& HomeScreen::midiOut() {
    return m_stage->midiOut();
}

// Turns a place reported by the bar into the song at that place now. The position is passed on
// unchecked, so it must come from a bar that shows the current list.
SongRef HomeScreen::songAt(int position) const {
    return m_state->setlist().songAt(position);
}

// Builds the inputs from nothing each time. When no section is heard, beatsHeard keeps its
// default, so the beats of an earlier section do not linger.
void HomeScreen::refreshMetronome() {
    const StageSession& state = *m_state;
    MetronomePanel::Inputs inputs{state.config(), state.metronomeRunning(), state.currentBeat()};
    if (const std::optional<HeardSection>& section = state.currentSection())
        inputs.beatsHeard = section->beatsPerBar;
    m_metronomePanel->setInputs(inputs);
}

void HomeScreen::refreshPad() {
    const StageSession& state = *m_state;
    const NotesLoader& catalogue = state.catalogue();
    PadPanel::Inputs pad{catalogue.notes(), catalogue.padFolders(), state.padFolderPlayed(),
                         state.currentNoteId(), catalogue.usingDefaults()};
    // Same order as the row's fields: fade in, fade out, swell on change. bindPanels reads them
    // back by name.
    pad.swells = {state.config().padFadeIn, state.config().padFadeOut,
                  state.config().padSwellOnChange};
    m_padPanel->setInputs(pad);
}

// Starts from the panel's present inputs, so a field not set here keeps its value.
void HomeScreen::refreshMixer() {
    const StageSession& state = *m_state;
    MixerPanelInputs mixer = m_mixerPanel->inputs();
    mixer.config = state.config();
    mixer.devices = state.outputs().devices();
    mixer.currentDevice = state.outputs().current();
    mixer.outputCount = state.outputs().outputCount();
    m_mixerPanel->setInputs(std::move(mixer));
}

void HomeScreen::refreshSetlist() {
    const StageSession& state = *m_state;
    const SetlistSession& setlist = state.setlist();
    SetlistBarInputs bar;
    bar.songs = songValues(setlist.songs());
    bar.activeSongId = setlist.activeSongId();
    // The armed song is given by position, while the active one is given by id.
    bar.armedIndex = state.armedIndex();
    bar.editMode = setlist.editing();
    bar.notes = state.catalogue().notes();
    if (const std::optional<HeardSection>& section = state.currentSection())
        bar.sectionPosition =
            SectionPosition{QString::fromStdString(section->name), section->bar, section->bars};
    m_setlistBar->setInputs(std::move(bar));
}

// Runs on every beat, so it reuses the inputs each view already has and changes only the beat and
// the running state. A hidden stage view is skipped, as it is filled in full when it opens.
void HomeScreen::rebuildBeat() {
    MetronomePanel::Inputs inputs = m_metronomePanel->inputs();
    inputs.currentBeat = m_state->currentBeat();
    inputs.running = m_state->metronomeRunning();
    m_metronomePanel->setInputs(inputs);
    if (m_stageView->isVisible()) {
        StageView::Inputs stage = m_stageView->inputs();
        stage.litBeat = inputs.currentBeat;
        stage.running = inputs.running;
        m_stageView->setInputs(stage);
    }
}

// Gathers all that the stage view shows from the session and the settings flow. Names with nothing
// to show, such as the next song after the last one, stay at their defaults.
StageView::Inputs HomeScreen::stageViewInputs() const {
    const StageSession& state = *m_state;
    StageView::Inputs inputs = StageView::Inputs::fromConfig(state.config());
    const std::vector<SongRef>& songs = state.setlist().songs();
    const int active = state.setlist().activeIndex();
    // An index outside the list, such as -1, leaves the song name unset.
    if (active >= 0 && active < static_cast<int>(songs.size()))
        inputs.songName = QString::fromStdString(songs[static_cast<std::size_t>(active)]->name);
    // With no song on, Right brings in the first one.
    const std::size_t next = static_cast<std::size_t>(active + 1);
    // With three songs, -1 gives next 0, the first song; 0 gives 1; and 2 gives 3, which is past
    // the end, so no next name is set.
    if (next < songs.size()) inputs.nextSongName = QString::fromStdString(songs[next]->name);
    // The key comes from the configuration, whereas refreshPad shows the session's current note,
    // so the two can differ.
    inputs.key = keyName(state.catalogue().notes(), state.config().noteId, QString());
    inputs.litBeat = state.currentBeat();
    inputs.running = state.metronomeRunning();
    inputs.flash = m_settings->stageFlash();
    if (const std::optional<HeardSection>& section = state.currentSection()) {
        // While a section is heard, its own beats per bar replace the value taken from the
        // configuration.
        inputs.beats = section->beatsPerBar;
        const std::vector<SongSection>& map = state.config().sections;
        const auto index = static_cast<std::size_t>(section->index);
        inputs.sectionName = QString::fromStdString(section->name);
        // In a map of four sections, index 2 names the one at 3, and index 3 names none.
        if (index + 1 < map.size())
            inputs.nextSectionName = QString::fromStdString(map[index + 1].name);
    }
    return inputs;
}

// Connected to many signals, so it does no work while the view is hidden.
void HomeScreen::refreshStageView() {
    if (m_stageView->isVisible()) m_stageView->setInputs(stageViewInputs());
}

void HomeScreen::toggleStageView() {
    const bool stage = !m_stageView->isVisible();
    m_modulesArea->setVisible(!stage);
    m_stageView->setVisible(stage);
    m_stageChip->setListening(stage);
    // Must follow setVisible: refreshStageView ignores a hidden view, so an earlier call would
    // open it with old contents. When the view has just closed, this does nothing.
    refreshStageView();
}

void HomeScreen::showSaveModal() {
    const QPointer<HomeScreen> self(this);
    // A shared cell for an overlay that does not exist yet. The handlers below copy the pointer to
    // the cell, which is filled once the overlay is open, and the QPointer inside turns null if
    // the overlay is destroyed first.
    auto overlay = std::make_shared<QPointer<ModalOverlay>>();
    auto* modal = new SaveSongModal(m_state->currentConfig(), m_state->catalogue().notes());
    connect(modal, &SaveSongModal::saveChosen, modal,
            [self, overlay](const std::string& name, const std::vector<MidiOutMessage>& midiOut,
                            const std::vector<SongSection>& sections, bool spokenGuide) {
                // The handler belongs to the modal and not to the screen, so it checks that the
                // screen is still there.
                if (!self) return;
                // Saved before the overlay is dismissed, because the arguments are references that
                // may belong to the modal being closed.
                self->m_state->saveNewSong(name, midiOut, sections, spokenGuide);
                if (*overlay) (*overlay)->dismiss();
            });
    connect(modal, &SaveSongModal::cancelChosen, modal, [overlay] {
        if (*overlay) (*overlay)->dismiss();
    });
    *overlay = ModalOverlay::open(this, modal, true);
}

void HomeScreen::showAbout() {
    // The same shared cell as in showSaveModal. The handler does not touch the screen, so it needs
    // no guard for it.
    auto overlay = std::make_shared<QPointer<ModalOverlay>>();
    auto* about = new AboutDialog(QDate::currentDate());
    connect(about, &AboutDialog::closeChosen, about, [overlay] {
        if (*overlay) (*overlay)->dismiss();
    });
    *overlay = ModalOverlay::open(this, about, true);
}

void HomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again, for instance when a minimized window is restored. Only the first one
    // takes the focus, so a later one does not pull it out of a field in use.
    if (m_shown) return;
    m_shown = true;
    setFocus(Qt::OtherFocusReason);
}

void HomeScreen::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_started) return;
    // Set before the timer is queued, so a second paint that comes before the timer fires cannot
    // start the stage twice.
    m_started = true;
    // The musician sees the screen at once; probing the sound devices and reading the library
    // come after the first frame has been drawn, and the greeting after them. The timer belongs
    // to this screen, so nothing runs if it closes first.
    QTimer::singleShot(0, this, [this] {
        m_stage->start();
        showBlessingModal(this);
    });
}

// Sees the keys pressed while the screen has the focus and those a focused child passes up unused;
// a key the child uses, such as one typed into a field, does not arrive. A key that stands for no
// command goes to the base class, which passes it on to the parent.
void HomeScreen::keyPressEvent(QKeyEvent* event) {
    if (const std::optional<StageCommand> command = StageKeys::commandFor(*event)) {
        m_state->perform(*command);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HomeScreen::mousePressEvent(QMouseEvent* event) {
    // A click that no control used: the stage keys work again, e.g. after typing a tempo.
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

}  // namespace velmora
