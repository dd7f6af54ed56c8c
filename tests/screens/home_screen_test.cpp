/*
 * Drives the main screen through mouse clicks and key presses in an active window, then checks
 * what the stage session, the store, the dialogs and the engine hold. The first fixture builds the
 * screen over an offline audio backend, closes the greeting and gives the screen the focus, so a
 * test body starts with the stage keys live. Keys usually go to whichever widget has the focus,
 * which shows who owns Space, F10 or F11 at that moment. The second fixture adds a loaded two-song
 * setlist in edit mode and replaces the file pickers with lambdas, so export, import and history
 * run without a file dialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "desktop/app_context.h"
#include "platform/preferences_store.h"
#include "screens/home_screen.h"
#include "screens/setlist_file_flow.h"
#include "screens/settings_flow.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "services/metronome_service.h"
#include "services/setlist_file.h"
#include "session/setlist_session.h"
#include "session/stage_services.h"
#include "session/stage_session.h"
#include "stage/midi_control.h"
#include "support/session/temp_home.h"
#include "support/ui/greeting.h"
#include "support/ui/screen_stack.h"
#include "widgets/dialogs/blessing_dialog.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/dialogs/settings_dialog.h"
#include "widgets/dialogs/transient_notice.h"
#include "widgets/kit/ridi_action_button.h"
#include "widgets/kit/ridi_push_button.h"
#include "widgets/kit/ridi_toggle_row.h"
#include "widgets/kit/status_chip.h"
#include "widgets/metronome/metronome_panel.h"
#include "widgets/setlist/setlist_bar.h"
#include "widgets/setlist/setlist_history_box.h"
#include "widgets/stage/stage_view.h"

namespace velmora {
namespace {

// ScreenStack is a base class, so the window, context, engine and store it supplies exist before
// the members here are initialised; firstPaint depends on that, since it takes the engine by
// reference.
class HomeScreenTest : public ::testing::Test, protected test::ScreenStack {
  protected:
    HomeScreenTest() : ScreenStack(std::make_unique<OfflineBackend>()) {
        window.resize(1280, 800);
        screen = new HomeScreen(context, &window);
        screen->resize(window.size());
        // The filter goes in before show(); otherwise the first paint could pass unseen and
        // engineReady would stay empty.
        screen->installEventFilter(&firstPaint);
        window.show();
        window.activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, and
        // most keys in these tests are sent to it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        closeBlessing();
    }

    // The blessing dialog opens after the first frame and holds the keys until it is closed.
    void closeBlessing() {
        BlessingDialog* blessing = test::waitForGreeting(window, 2000);
        // A constructor cannot use ASSERT macros, hence this void helper. A fatal failure recorded
        // here makes gtest skip the test body, though the constructor itself still runs to its
        // end.
        ASSERT_NE(blessing, nullptr);
        blessing->accept();
        QApplication::processEvents();
        // Closing a dialog can leave the window inactive on some platforms, so it is activated
        // again before the screen takes the focus and, with it, the stage keys.
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        screen->setFocus();
    }

    // Whether the engine was up when the screen was first painted.
    struct FirstPaintProbe : QObject {
        explicit FirstPaintProbe(AudioEngine& watched) : engine(&watched) {}
        AudioEngine* engine;
        // Empty until the first paint, which keeps "never painted" apart from "painted before the
        // engine was up".
        std::optional<bool> engineReady;
        bool eventFilter(QObject*, QEvent* event) override {
            // Later paints are ignored: once a value is stored, it stays the answer for the first
            // frame.
            if (event->type() == QEvent::Paint && !engineReady)
                engineReady = engine->isInitialized();
            // False lets the event go on to the screen, so watching changes nothing.
            return false;
        }
    };

    // Gone before the screen it watches: Qt drops a destroyed object's event filter.
    FirstPaintProbe firstPaint{engine};
};

// Each Space that reaches the screen flips the metronome, so the expected states alternate: on,
// off, on, off. The Space typed into the unfinished field must leave that sequence alone.
TEST_F(HomeScreenTest, StageKeysComeBackAfterATypedTempoEnterOrAClickOnAnEmptySpot) {
    QTest::keyClick(screen, Qt::Key_Space);
    EXPECT_TRUE(screen->state().metronomeRunning());
    const auto startTyping = [&] {
        QTest::mouseClick(screen->metronomePanel()->tempoField(), Qt::LeftButton);
        ASSERT_TRUE(screen->metronomePanel()->tempoField()->hasFocus());
    };

    // A complete tempo applies and hands the keys back at once.
    startTyping();
    // The focus widget is looked up once for the whole string, so both digits go to the field even
    // though the focus moves to the screen when the tempo is complete.
    QTest::keyClicks(QApplication::focusWidget(), "95");
    EXPECT_EQ(screen->state().config().bpm, 95);
    EXPECT_TRUE(screen->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(screen->state().metronomeRunning());

    // Unfinished, Space is the field's; Enter drops the edit and the keys are the screen's.
    startTyping();
    // A lone 1 can still grow into a tempo such as 120, so the field keeps the focus and nothing
    // is applied.
    QTest::keyClicks(QApplication::focusWidget(), "1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(screen->state().metronomeRunning());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(screen->hasFocus());
    // The dropped edit shows the last applied tempo again, the 95 typed above, not the 1.
    EXPECT_EQ(screen->metronomePanel()->tempoField()->text(), QStringLiteral("95"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(screen->state().metronomeRunning());

    // Or a click on a spot no control uses.
    startTyping();
    // Half way across and 5 pixels from the top, the click lands on the screen itself and takes
    // the focus from the field.
    QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(screen->width() / 2, 5));
    EXPECT_TRUE(screen->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(screen->state().metronomeRunning());
}

TEST_F(HomeScreenTest, TheRigsSettingsOpenFromTheHeaderAndAreKept) {
    auto* chip = screen->findChild<StatusChip*>(QStringLiteral("settingsChip"));
    ASSERT_NE(chip, nullptr);
    EXPECT_FALSE(screen->findChild<StatusChip*>(QStringLiteral("linkChip"))->isVisible())
        << "no LINK chip while Link is off";
    QTest::mouseClick(chip, Qt::LeftButton);
    SettingsDialog* dialog = screen->settings().dialog();
    ASSERT_NE(dialog, nullptr);
    // One click on each row must go the whole way: into the stage's state, back into the dialog's
    // row and out to the store. The count-in and the flash are checked separately because the
    // first is held by the stage's transitions and the second by the settings flow.
    QTest::mouseClick(dialog->countInRow()->key(), Qt::LeftButton);
    QTest::mouseClick(dialog->stageFlashRow()->key(), Qt::LeftButton);
    EXPECT_TRUE(screen->state().transitions().countIn);
    EXPECT_TRUE(dialog->countInRow()->value()) << "the dialog follows what the stage holds";
    EXPECT_EQ(store.boolean(QStringLiteral("count_in")), true);
    EXPECT_EQ(store.boolean(QString::fromLatin1(SettingsFlow::kFlashKey)), true);
    EXPECT_TRUE(screen->settings().stageFlash());
    // The stage keys are the screen's again once the dialog is closed.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("closeButton")),
                      Qt::LeftButton);
    // Runs pending deleteLater() calls now, since the test does not return to an event loop here.
    // Until then a closed overlay is still a child of the screen and findChild would find it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(screen->findChild<ModalOverlay*>(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(screen->state().metronomeRunning());
}

// The window starts out of full screen, so the first F11 enters it with the screen focused, and
// the second leaves it from inside the tempo field.
TEST_F(HomeScreenTest, F11LeavesAndReentersFullScreenWhereverTheFocusIs) {
    ASSERT_FALSE(window.isFullScreen());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowFullScreen));
    QTest::mouseClick(screen->metronomePanel()->tempoField(), Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    EXPECT_FALSE(window.windowState().testFlag(Qt::WindowFullScreen));
}

TEST_F(HomeScreenTest, TheStageViewShowsTheSongsWhileEveryStageKeyGoesOnWorking) {
    // Songs are added only after the stored setlist has been read, so the list holds just these
    // two, in this order.
    ASSERT_TRUE(QTest::qWaitFor([this] { return screen->state().setlist().loaded(); }, 5000));
    screen->state().saveNewSong("Primeira");
    screen->state().saveNewSong("Segunda");
    // Selecting index 0 gives the view both a current song and a next one; on the last song the
    // next name is empty, as checked after Key_Right.
    screen->state().perform(stage_command::SelectSong{0});
    auto* chip = screen->findChild<StatusChip*>(QStringLiteral("stageChip"));
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_TRUE(screen->stageView()->isVisible());
    EXPECT_FALSE(screen->modulesArea()->isVisible());
    EXPECT_TRUE(chip->listening());
    EXPECT_EQ(screen->stageView()->inputs().songName, QStringLiteral("Primeira"));
    EXPECT_EQ(screen->stageView()->inputs().nextSongName, QStringLiteral("Segunda"));

    // Puts the focus on the screen whatever the chip click did to it, so that Right arrives as a
    // stage key.
    screen->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(screen->stageView()->inputs().songName, QStringLiteral("Segunda"));
    EXPECT_TRUE(screen->stageView()->inputs().nextSongName.isEmpty());
    // Sent to the session and not through a control, so the view has to follow the stage's own
    // state.
    screen->state().perform(stage_command::SetTempo{97});
    EXPECT_EQ(screen->stageView()->inputs().bpm, 97);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(screen->stageView()->inputs().running);

    // F10 brings the modules back, wherever the focus is.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    EXPECT_FALSE(screen->stageView()->isVisible());
    EXPECT_TRUE(screen->modulesArea()->isVisible());
    EXPECT_FALSE(chip->listening());
    // The tempo field can be clicked again only because the modules are back; F10 must work from
    // inside it too.
    QTest::mouseClick(screen->metronomePanel()->tempoField(), Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    EXPECT_TRUE(screen->stageView()->isVisible());
}

TEST_F(HomeScreenTest, TheFirstFrameComesBeforeTheEngineStarts) {
    // Fatal on purpose: dereferencing an empty optional on the next line would be undefined
    // behaviour.
    ASSERT_TRUE(firstPaint.engineReady.has_value());
    EXPECT_FALSE(*firstPaint.engineReady);
    EXPECT_TRUE(engine.isInitialized()) << "started after the first frame, before the greeting";
}

TEST_F(HomeScreenTest, TheSaveDialogTakesTheKeysAndSavesTheCurrentSettings) {
    screen->showSaveModal();
    auto* overlay = screen->findChild<ModalOverlay*>();
    ASSERT_NE(overlay, nullptr);
    // With the dialog open, Space must stay away from the metronome; the same key starts it once
    // the dialog is gone.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(screen->state().metronomeRunning());
    auto* name = overlay->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    QTest::mouseClick(name, Qt::LeftButton);
    // The two spaces on either side are typed to show that the stored name is trimmed.
    QTest::keyClicks(name, "  Grande e o Senhor  ");
    QTest::keyClick(name, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(screen->state().setlist().songs().size(), 1u);
    EXPECT_EQ(screen->state().setlist().songs()[0]->name, "Grande e o Senhor");
    // A newly saved song becomes the active one, here index 0 of a list of one.
    EXPECT_EQ(screen->state().setlist().activeIndex(), 0);
    EXPECT_EQ(screen->findChild<ModalOverlay*>(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(screen->state().metronomeRunning());
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// EXPORTAR, IMPORTAR and HISTÓRICO of the setlist bar's edit mode, from the click to the list.
class SetlistFilesTest : public HomeScreenTest {
  protected:
    SetlistFilesTest() {
        // The lambdas read chosenPath when they are called, so a test can change the path between
        // two presses. The first answers for saving and also records the suggested path; the
        // second answers for opening.
        screen->setlistFiles().setPicker(
            SetlistFilePicker{[this](QWidget*, const QString& suggested) {
                                  suggestedPath = suggested;
                                  return chosenPath;
                              },
                              [this](QWidget*) { return chosenPath; }});
        // The files wait for the stored setlist, which a busy machine reads a moment late.
        EXPECT_TRUE(QTest::qWaitFor([this] { return screen->state().setlist().loaded(); }, 5000));
        screen->state().saveNewSong("Um");
        screen->state().saveNewSong("Dois");
        // The buttons that press() looks for belong to the edit mode.
        screen->state().setlist().toggleEditing();
    }

    void press(const char* label) {
        // Buttons are found by their visible label, read as UTF-8 because of HISTÓRICO. The
        // function returns right after the click, so the pointers collected before it are not used
        // again if the click changes the bar.
        for (auto* button : screen->setlistBar()->findChildren<RidiActionButton*>()) {
            if (button->label() != QString::fromUtf8(label)) continue;
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        ADD_FAILURE() << "no button " << label;
    }

    // Clicks the open overlay's push button named `name`.
    void answer(const char* name) {
        auto* overlay = screen->findChild<ModalOverlay*>();
        ASSERT_NE(overlay, nullptr);
        auto* button = overlay->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        // The answered overlay is deleted here, so the next findChild<ModalOverlay*>() cannot
        // return the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::vector<std::string> names() {
        std::vector<std::string> result;
        for (const SongRef& song : screen->state().setlist().songs()) result.push_back(song->name);
        return result;
    }

    QTemporaryDir folder;
    // Set this before pressing EXPORTAR or IMPORTAR; both pickers return it.
    QString chosenPath;
    QString suggestedPath;
};

TEST_F(SetlistFilesTest, ExportImportAndHistoryFromTheBar) {
    chosenPath = folder.filePath("domingo.velmora-setlist");
    press("EXPORTAR");
    EXPECT_TRUE(suggestedPath.endsWith(SetlistFile::defaultFileName(QDate::currentDate())));
    ASSERT_TRUE(SetlistFile::read(chosenPath).ok());
    EXPECT_EQ(SetlistFile::read(chosenPath).songs.size(), 2U);

    // Added: the same two songs again, under new ids.
    press("IMPORTAR");
    // answer2 adds the file's songs to the list, while answer1, used further down, replaces the
    // list with them.
    answer("answer2");
    EXPECT_EQ(names(), (std::vector<std::string>{"Um", "Dois", "Um", "Dois"}));
    EXPECT_NE(screen->state().setlist().songs()[2]->id, screen->state().setlist().songs()[0]->id);

    // A file that is not a setlist changes nothing and says why.
    const QString bad = folder.filePath("notas.txt");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("lista de domingo");
    file.close();
    chosenPath = bad;
    press("IMPORTAR");
    // The bad file is refused before the add-or-replace question, so no overlay is left open and
    // the four songs stay.
    EXPECT_EQ(screen->findChild<ModalOverlay*>(), nullptr);
    EXPECT_EQ(names().size(), 4U);
    auto* notice = window.findChild<TransientNotice*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().contains(QStringLiteral("não é um setlist")));

    // Replaced, then taken back from the history.
    chosenPath = folder.filePath("domingo.velmora-setlist");
    // The rename makes the list differ from the file, which still says "Um". After the replace the
    // names come from the file, and "Abertura" can return only through the history.
    screen->state().setlist().renameSong(screen->state().setlist().songs()[0], "Abertura");
    press("IMPORTAR");
    answer("answer1");
    EXPECT_EQ(names(), (std::vector<std::string>{"Um", "Dois"}));
    press("HISTÓRICO");
    auto* history = screen->findChild<SetlistHistoryBox*>();
    ASSERT_NE(history, nullptr);
    const auto rows = history->findChildren<QLabel*>(QStringLiteral("historyRow"));
    ASSERT_GE(rows.size(), 3);
    // Rows run from the newest: the first is the list of four songs as it stood just before the
    // replace.
    EXPECT_TRUE(rows[0]->text().contains(QStringLiteral("4 músicas")));
    answer("restoreButton");  // the newest: the list before the replace
    EXPECT_EQ(names(), (std::vector<std::string>{"Abertura", "Dois", "Um", "Dois"}));
    // The restore can itself be undone.
    EXPECT_EQ(screen->state().setlist().history().front().songs.size(), 2U);
}

// The TAP key and a taught MIDI pedal count in one series: a drummer's pedal can finish what a
// click on the key began, and the click takes the tempo both made.
TEST_F(HomeScreenTest, TapKeyAndTapPedalMakeOneTempo) {
    std::int64_t nowMicros = 0;
    // The clock is a local variable, so the gaps between taps are exact and the test does not wait
    // for them.
    screen->state().setTapClock([&] { return nowMicros; });
    const MidiMessage down{MidiMessage::Kind::controlChange, 1, 64, 127};
    const MidiMessage up{MidiMessage::Kind::controlChange, 1, 64, 0};
    // A press sends value 127 and then 0 on the same control. Only the first may count, or the
    // release would add a tap with a gap of zero.
    const auto pedal = [&] {
        screen->midi().handle(down);
        screen->midi().handle(up);
    };
    screen->midi().learn(MidiAction::tapTempo);
    // This press is used up by the learning. Had it counted as a tap, the key click that follows
    // at the same instant would have set a tempo.
    pedal();  // taught, nothing tapped

    QTest::mouseClick(screen->metronomePanel()->tapKey(), Qt::LeftButton);
    nowMicros = 500'000;
    pedal();
    // One gap of 500,000 microseconds: 60,000,000 / 500,000 = 120 beats a minute. The session's
    // config and the running metronome must both hold it.
    EXPECT_EQ(screen->state().config().bpm, 120);
    EXPECT_EQ(services.metronome().bpm(), 120);
    nowMicros = 1'000'000;
    QTest::mouseClick(screen->metronomePanel()->tapKey(), Qt::LeftButton);
    nowMicros = 1'400'000;
    pedal();
    // The gaps average 466.7 ms, and 60,000 / 466.7 is 128.6, rounded to 129. Using the last gap
    // alone would give 150.
    EXPECT_EQ(screen->state().config().bpm, 129) << "mean of 500, 500 and 400 ms";
}

}  // namespace
}  // namespace velmora
