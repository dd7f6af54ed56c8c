#include "screens/home_screen.h"

#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "desktop/app_context.h"
#include "platform/preferences_store.h"
#include "screens/home_header.h"
#include "screens/home_screen_state.h"
#include "services/click_generator_commands.h"
#include "services/metronome_service.h"
#include "services/notes_loader.h"
#include "services/pad_audio_service.h"
#include "widgets/dialogs/about_dialog.h"
#include "widgets/dialogs/blessing_modal.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/dialogs/save_song_modal.h"
#include "widgets/kit/equipment_module.h"
#include "widgets/metronome/metronome_panel.h"
#include "widgets/mixer/mixer_panel.h"
#include "widgets/pad/pad_panel.h"
#include "widgets/setlist/setlist_bar.h"

namespace velmora {
namespace {

constexpr int kMetronomeWidth = 300;
constexpr int kMixerWidth = 270;
constexpr int kGap = 10;

std::vector<SetlistSong> songValues(const std::vector<SongRef>& songs) {
    std::vector<SetlistSong> values;
    values.reserve(songs.size());
    for (const auto& song : songs) values.push_back(*song);
    return values;
}

PreferencesStore* storeOf(AppContext& context, std::unique_ptr<PreferencesStore>& own) {
    if (context.preferences()) return context.preferences();
    own = std::make_unique<PreferencesStore>();
    return own.get();
}

}  // namespace

HomeScreen::HomeScreen(AppContext& context, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HomeScreen"));
    setFocusPolicy(Qt::StrongFocus);
    PreferencesStore* store = storeOf(context, m_ownStore);
    auto* generator = context.clickGenerator();
    m_state = std::make_unique<HomeScreenState>(context.audioController(), generator, *store);
    HomeScreenState& state = *m_state;

    m_metronomePanel = new MetronomePanel(
        MetronomePanel::Inputs{state.config(), false, std::nullopt},
        MetronomePanel::Callbacks{
            [this](const AppConfig& config) { m_state->applyMetronomeConfig(config); },
            [this] { m_state->commitBpm(); }, [this] { m_state->toggleMetronome(); },
            [this](std::int64_t bpm) { m_state->applyTappedBpm(static_cast<int>(bpm)); }});
    m_padPanel = new PadPanel(
        PadPanel::Inputs{},
        PadPanel::Callbacks{[this](const std::string& folder) { m_state->selectPadFolder(folder); },
                            [this](const Note& note) { m_state->togglePad(note); }});
    MixerPanelInputs mixerInputs;
    mixerInputs.config = state.config();
    mixerInputs.onConfigChanged = [this](const AppConfig& config) {
        m_state->applyMixerConfig(config);
    };
    mixerInputs.onDeviceChanged = [this](const PlaybackDevice& device) {
        m_state->changeDevice(device);
    };
    m_mixerPanel = new MixerPanel(std::move(mixerInputs));
    m_setlistBar = new SetlistBar(SetlistBarInputs{});

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kGap, 0, kGap, kGap);
    column->setSpacing(kGap);
    column->addWidget(new HomeHeader([this] { showAbout(); }, this));
    auto* modules = new QHBoxLayout();
    modules->setSpacing(kGap);
    auto* metronomeModule =
        new EquipmentModule(QStringLiteral("METRONOME"), m_metronomePanel, this);
    metronomeModule->setFixedWidth(kMetronomeWidth);
    auto* mixerModule = new EquipmentModule(QStringLiteral("MIXER"), m_mixerPanel, this);
    mixerModule->setFixedWidth(kMixerWidth);
    modules->addWidget(metronomeModule);
    modules->addWidget(new EquipmentModule(QStringLiteral("PAD"), m_padPanel, this), 1);
    modules->addWidget(mixerModule);
    column->addLayout(modules, 1);
    column->addWidget(m_setlistBar);

    // Each panel redraws for the concerns it shows, and for nothing else.
    for (auto concern : {&HomeScreenState::configChanged, &HomeScreenState::metronomeChanged})
        connect(&state, concern, this, &HomeScreen::refreshMetronome);
    for (auto concern : {&HomeScreenState::configChanged, &HomeScreenState::padChanged,
                         &HomeScreenState::catalogueChanged})
        connect(&state, concern, this, &HomeScreen::refreshPad);
    for (auto concern : {&HomeScreenState::configChanged, &HomeScreenState::devicesChanged})
        connect(&state, concern, this, &HomeScreen::refreshMixer);
    for (auto concern : {&HomeScreenState::setlistChanged, &HomeScreenState::catalogueChanged})
        connect(&state, concern, this, &HomeScreen::refreshSetlist);
    connect(&state, &HomeScreenState::beatChanged, this, &HomeScreen::rebuildBeat);
    refreshMetronome();
    refreshPad();
    refreshMixer();
    refreshSetlist();
    // The engine, the device list and the catalogue start once the first frame is on screen.
}

HomeScreen::~HomeScreen() {
    // The panels hold callbacks into the controller: they go first, then the close sequence.
    delete m_metronomePanel;
    delete m_padPanel;
    delete m_mixerPanel;
    delete m_setlistBar;
    m_state.reset();
}

void HomeScreen::refreshMetronome() {
    const HomeScreenState& state = *m_state;
    m_metronomePanel->setInputs(
        MetronomePanel::Inputs{state.config(), state.metronomeRunning(), state.currentBeat()});
}

void HomeScreen::refreshPad() {
    HomeScreenState& state = *m_state;
    NotesLoader& catalogue = state.notesLoader();
    m_padPanel->setInputs(PadPanel::Inputs{catalogue.notes(), catalogue.padFolders(),
                                           state.config().padFolder, state.currentNoteId(),
                                           catalogue.usingDefaults()});
}

void HomeScreen::refreshMixer() {
    const HomeScreenState& state = *m_state;
    MixerPanelInputs mixer = m_mixerPanel->inputs();
    mixer.config = state.config();
    mixer.devices = state.devices();
    mixer.currentDevice = state.currentDevice();
    m_mixerPanel->setInputs(std::move(mixer));
}

void HomeScreen::refreshSetlist() {
    HomeScreenState& state = *m_state;
    SetlistBarInputs bar;
    bar.songs = songValues(state.songs());
    bar.activeSongId = state.activeSongId();
    bar.editMode = state.setlistEditing();
    bar.notes = state.notesLoader().notes();
    // The bar shows copies; positions lead back to the controller's own songs.
    const auto songAt = [this](int position) -> SongRef {
        const auto& songs = m_state->songs();
        if (position < 0 || position >= static_cast<int>(songs.size())) return nullptr;
        return songs[static_cast<std::size_t>(position)];
    };
    const auto positionOf = [this](const SetlistSong& song) {
        const auto& songs = m_state->songs();
        for (std::size_t i = 0; i < songs.size(); ++i) {
            if (*songs[i] == song) return static_cast<int>(i);
        }
        return -1;
    };
    bar.onToggleEdit = [this] { m_state->toggleSetlistEditing(); };
    bar.onSelect = [this, songAt, positionOf](const SetlistSong& song) {
        if (const SongRef ref = songAt(positionOf(song))) m_state->selectSong(ref);
    };
    bar.onUpdate = [this, songAt](const SetlistSong&, int position) {
        m_state->updateSong(songAt(position));
    };
    bar.onDelete = [this, songAt](const SetlistSong&, int position) {
        m_state->deleteSong(songAt(position));
    };
    bar.onRename = [this](const SetlistSong& song, const std::string& name) {
        m_state->renameSong(std::make_shared<const SetlistSong>(song), name);
    };
    bar.onAdd = [this] { showSaveModal(); };
    bar.onPrev = [this] { m_state->prevSong(); };
    bar.onNext = [this] { m_state->nextSong(); };
    bar.onReorder = [this](int from, int to) { m_state->reorderSong(from, to); };
    m_setlistBar->setInputs(std::move(bar));
}

void HomeScreen::rebuildBeat() {
    MetronomePanel::Inputs inputs = m_metronomePanel->inputs();
    inputs.currentBeat = m_state->currentBeat();
    inputs.running = m_state->metronomeRunning();
    m_metronomePanel->setInputs(inputs);
}

void HomeScreen::showSaveModal() {
    const QPointer<HomeScreen> self(this);
    auto overlay = std::make_shared<QPointer<ModalOverlay>>();
    auto* modal = new SaveSongModal(
        m_state->currentConfig(), m_state->notesLoader().notes(),
        [self, overlay](const std::string& name) {
            if (!self) return;
            self->m_state->saveNewSong(name);
            if (*overlay) (*overlay)->dismiss();
        },
        [overlay] {
            if (*overlay) (*overlay)->dismiss();
        });
    *overlay = ModalOverlay::open(this, modal, true);
}

void HomeScreen::showAbout() {
    auto overlay = std::make_shared<QPointer<ModalOverlay>>();
    auto* about = new AboutDialog(QDate::currentDate(), [overlay] {
        if (*overlay) (*overlay)->dismiss();
    });
    *overlay = ModalOverlay::open(this, about, true);
}

void HomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    setFocus(Qt::OtherFocusReason);
}

void HomeScreen::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_started) return;
    m_started = true;
    // The musician sees the screen at once; probing the sound devices and reading the library
    // come after the first frame has been drawn, and the greeting after them. The timer belongs
    // to this screen, so nothing runs if it closes first.
    QTimer::singleShot(0, this, [this] {
        m_state->start();
        showBlessingModal(this);
    });
}

void HomeScreen::keyPressEvent(QKeyEvent* event) {
    if (m_state->handleKeyEvent(*event)) {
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
