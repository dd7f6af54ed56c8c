/*
 * Puts a fully loaded main screen through four window sizes and checks the geometry that results.
 * The fixture's constructor builds the state every test starts from: forty songs, all transition
 * options on and the first song active. The tests then resize, let Qt process its events and
 * measure, handing widget trees to expectWhole, which logs one line and turns layout problems into
 * failures. The stage view is also measured by its drawn pixels, dialogs are opened and dismissed
 * one after another, and the setlist strip is checked for scrolling to the active card.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <iostream>

#include "app/velmora_theme.h"
#include "audio/audio_engine.h"
#include "desktop/app_context.h"
#include "desktop/display_fonts.h"
#include "platform/preferences_store.h"
#include "screens/home_screen.h"
#include "screens/midi_setup_flow.h"
#include "screens/remote_setup_flow.h"
#include "screens/setlist_file_flow.h"
#include "screens/settings_flow.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "session/setlist_session.h"
#include "session/stage_services.h"
#include "session/stage_session.h"
#include "support/audio/paced_backend.h"
#include "support/session/temp_home.h"
#include "support/ui/greeting.h"
#include "support/ui/layout_check.h"
#include "support/ui/screen_stack.h"
#include "widgets/dialogs/blessing_dialog.h"
#include "widgets/dialogs/blessing_modal.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/metronome/metronome_panel.h"
#include "widgets/metronome/tempo_display.h"
#include "widgets/setlist/setlist_bar.h"
#include "widgets/setlist/song_card.h"
#include "widgets/stage/stage_text_layout.h"
#include "widgets/stage/stage_view.h"

namespace velmora {
namespace {

struct ScreenSize {
    int width;
    int height;
};
// Ordered from smallest to largest. The first two share a height of 600, so between them only the
// width changes.
constexpr ScreenSize kSizes[] = {{800, 600}, {1024, 600}, {1280, 800}, {1920, 1080}};

// Long enough to be cut short in narrow places. expectWhole tolerates elided text only when it
// contains the start of this name, so both must change together.
constexpr const char* kLongName =
    "Quão Grande És Tu (Versão Estendida com Ponte e Coro Final para o Encerramento)";

QString sizeText(const ScreenSize& size) {
    return QStringLiteral("%1x%2").arg(size.width).arg(size.height);
}

// 40 songs, the first in 12/8 with a long name, every other one with a key and a division.
std::vector<SetlistSong> fortySongs() {
    // Ids count from 0 and default names from 1: i = 4 gives "song-4" with the name "Canção 5".
    std::vector<SetlistSong> songs;
    for (int i = 0; i < 40; ++i) {
        AppConfig config;
        // Runs from 60 for the first song to 216 for the fortieth, so tempos of two and of three
        // digits both get laid out.
        config.bpm = 60 + i * 4;
        // Odd positions carry the key and even ones have none, so cards with and without a key
        // stand side by side.
        config.noteId = i % 2 ? std::optional<std::string>("Db") : std::nullopt;
        AppConfigChanges changes;
        if (i == 0) changes.metre = Metre::twelveEight;
        // Positions 1, 4, 7 and so on. Position 0 is left out, so the 12/8 song gets no triplets
        // from here.
        if (i % 3 == 1) changes.subdivision = Subdivision::triplets;
        config = config.copyWith(changes);
        std::string name = "Canção " + std::to_string(i + 1);
        if (i == 0) name = kLongName;
        // Drawn in capitals this name has no accent or cedilla, which would otherwise stretch the
        // ink height that the stage view test measures.
        if (i == 1) name = "Oceanos";
        songs.push_back({"song-" + std::to_string(i), name, config});
    }
    return songs;
}

// The main screen as the musician has it on a gig: a full setlist, every option switched on.
class MainScreenLayoutTest : public ::testing::Test, protected test::ScreenStack {
  protected:
    static void SetUpTestSuite() {
        // Runs once, before the first test builds a widget. Text widths depend on style and fonts,
        // so both have to be in place before anything is measured.
        theme::applyDarkTheme(*qApp);
        DisplayFonts::load();
    }

    // A card that plays in real time, so the beats come back as they are heard.
    MainScreenLayoutTest() : ScreenStack(std::make_unique<test::PacedBackend>()) {
        hearTheClick();
        openMainScreen();
        // Waits for the setlist to finish loading before songs are imported into it. This is an
        // EXPECT because GoogleTest's fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitFor([this] { return screen->state().setlist().loaded(); }, 5000));
        screen->state().setlist().importSongs(fortySongs(), false);
        TransitionOptions every;
        every.changeOnDownbeat = every.keepPad = every.countIn = true;
        screen->state().setTransitions(every);
        // Positions count from 0. The recall test relies on this start: its first press of Right
        // must land on position 1.
        screen->state().perform(stage_command::SelectSong{0});
        QApplication::processEvents();
    }

    void closeBlessing() {
        if (BlessingDialog* blessing = test::waitForGreeting(window, 2000)) blessing->accept();
        QApplication::processEvents();
    }

    // The rename dialog of the first song, from the setlist bar's edit mode.
    void renameFirstSong() {
        // Toggles only when editing is off. The dialogs test calls this once per size, and an
        // unconditional toggle would leave edit mode on the second call if it were still on from
        // the first.
        if (!screen->state().setlist().editing()) screen->state().setlist().toggleEditing();
        QApplication::processEvents();
        // findChild returns one match among the cards' buttons. A failed assertion below leaves
        // only this helper; the caller then stops at its own check for a missing overlay.
        auto* rename = screen->setlistBar()->findChild<QWidget*>(QStringLiteral("renameButton"));
        ASSERT_NE(rename, nullptr);
        QTest::mouseClick(rename, Qt::LeftButton);
    }

    void showAt(const ScreenSize& size) { ScreenStack::showAt(size.width, size.height); }

    // The check over `tree`, one line of the table in the log, and the problems as failures.
    // Elided texts are allowed only where a musician's own song name is too long to show whole.
    static void expectWhole(QWidget& tree, const QString& label) {
        const test::LayoutReport report = test::checkLayout(tree);
        std::cout << "layout | " << label.toStdString() << " | " << report.widgetsChecked
                  << " widgets | " << report.clipped.size() << " clipped | "
                  << report.overlapping.size() << " overlapping | " << report.textsNotFitting.size()
                  << " texts not fitting\n";
        EXPECT_TRUE(report.whole())
            << label.toStdString() << ": " << report.describe().toStdString();
        // Six characters give "Quão G". Converting from UTF-8 first matters, since "ã" takes two
        // bytes there but counts as one character in a QString. The comparison ignores case so
        // that a name drawn in capitals matches too.
        const QString longStart = QString::fromUtf8(kLongName).left(6);
        for (const QString& elided : report.elided)
            EXPECT_TRUE(elided.contains(longStart, Qt::CaseInsensitive))
                << label.toStdString() << ": " << elided.toStdString();
    }
};

TEST_F(MainScreenLayoutTest, EveryControlIsWholeFromTheSmallestToTheLargestScreen) {
    // The minimum size of the scroll area's content is only logged, as a reference for reading the
    // results; no check depends on it.
    const QSize modules =
        static_cast<QScrollArea*>(screen->modulesArea())->widget()->minimumSizeHint();
    std::cout << "the modules hold whole from " << modules.width() << " x " << modules.height()
              << "\n";
    for (const ScreenSize& size : kSizes) {
        showAt(size);
        test::keepScreenshot(*screen, QStringLiteral("main-") + sizeText(size));
        const TempoDisplay* display = screen->metronomePanel()->tempoDisplay();
        std::cout << "tempo display at " << sizeText(size).toStdString() << ": " << display->width()
                  << " x " << display->height() << "\n";
        expectWhole(*screen, QStringLiteral("main screen ") + sizeText(size));
    }
}

TEST_F(MainScreenLayoutTest, TheStageViewIsWholeAtEverySize) {
    screen->toggleStageView();
    screen->state().perform(stage_command::ToggleClick{});
    // Waits until a beat is reported, so the view is measured with the click running and not in
    // its idle state.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return screen->state().currentBeat().has_value(); }, 3000));
    for (const ScreenSize& size : kSizes) {
        showAt(size);
        test::keepScreenshot(*screen, QStringLiteral("stage-") + sizeText(size));
        expectWhole(*screen, QStringLiteral("stage view ") + sizeText(size));
    }

    // Read from five metres at the full screen the program opens in: a name's capitals at
    // least 40 px high, the tempo's digits at least 120, as drawn.
    showAt({1280, 800});
    // Stopped, so that "Troca no tempo 1" brings the song in at once.
    screen->state().perform(stage_command::ToggleClick{});
    // Position 1 is "Oceanos" at 60 + 1 * 4 = 64, the name and tempo measured below.
    screen->state().perform(stage_command::SelectSong{1});
    ASSERT_EQ(screen->state().setlist().activeIndex(), 1);
    QApplication::processEvents();
    const QImage image = screen->stageView()->grab().toImage();
    // Finds the bounding box of the pixels that have exactly the item's colour, within the first
    // text of the given role. Blended edge pixels do not match, so the height may come out
    // slightly under the glyph's, never over it because of smoothing. QRect's bottom and right are
    // inclusive, hence the <= in both loops, and the alpha bits are forced on so that only the
    // colour decides.
    const auto inkOf = [&](StageTextLayout::Role role) {
        for (const StageTextLayout::Item& item : screen->stageView()->texts()) {
            if (item.role != role) continue;
            QRect ink;
            for (int y = item.rect.top(); y <= item.rect.bottom(); ++y)
                for (int x = item.rect.left(); x <= item.rect.right(); ++x)
                    if (image.valid(x, y) && (image.pixel(x, y) | 0xFF000000) == item.colour)
                        ink |= QRect(x, y, 1, 1);
            return ink;
        }
        // A role that is not on the view yields an empty rectangle of height 0, which fails the
        // minimum heights below.
        return QRect();
    };
    EXPECT_GE(inkOf(StageTextLayout::Role::name).height(), 40) << "OCEANOS";
    EXPECT_GE(inkOf(StageTextLayout::Role::tempo).height(), 120) << "64";
    std::cout << "stage view " << screen->stageView()->width() << "x"
              << screen->stageView()->height() << " at 1280x800: name capitals "
              << inkOf(StageTextLayout::Role::name).height() << " px, tempo digits "
              << inkOf(StageTextLayout::Role::tempo).height() << " px\n";
}

TEST_F(MainScreenLayoutTest, DialogsFitEveryScreen) {
    for (const ScreenSize& size : kSizes) {
        showAt(size);
        for (const auto& [name, open] :
             std::initializer_list<std::pair<const char*, std::function<void()>>>{
                 {"about", [this] { screen->showAbout(); }},
                 {"save", [this] { screen->showSaveModal(); }},
                 {"settings", [this] { screen->settings().open(); }},
                 {"remote", [this] { screen->remoteSetup().open(); }},
                 {"midi", [this] { screen->midiSetup().open(); }},
                 {"history", [this] { screen->setlistFiles().showHistory(); }},
                 {"rename", [this] { renameFirstSong(); }},
             }) {
            // Each entry opens its dialog over the same screen, so the previous one must be gone
            // by now for the lookup below to find the right overlay.
            open();
            QApplication::processEvents();
            auto* overlay = screen->findChild<ModalOverlay*>();
            ASSERT_NE(overlay, nullptr) << name;
            // Every dialog fits the smallest screen whole, above the screen's edges.
            EXPECT_TRUE(screen->rect().contains(overlay->childrenRect()))
                << name << " at " << sizeText(size).toStdString();
            test::keepScreenshot(*screen, QStringLiteral("%1-%2").arg(name, sizeText(size)));
            expectWhole(*overlay, QStringLiteral("%1 dialog %2").arg(name, sizeText(size)));
            overlay->dismiss();
            // processEvents does not deliver deferred deletions by itself here. Sending them
            // explicitly keeps a dismissed overlay awaiting deletion from being found as the next
            // dialog's.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
        BlessingDialog* blessing = showBlessingModal(screen);
        QApplication::processEvents();
        test::keepScreenshot(*screen, QStringLiteral("blessing-") + sizeText(size));
        // Checked in global coordinates, because frameGeometry includes the window frame and a
        // top-level window's position is relative to the desktop.
        EXPECT_TRUE(QRect(screen->mapToGlobal(QPoint()), screen->size())
                        .contains(blessing->frameGeometry()))
            << sizeText(size).toStdString();
        expectWhole(*blessing, QStringLiteral("blessing dialog ") + sizeText(size));
        blessing->accept();
        QApplication::processEvents();
    }
}

// After every recall, by whatever means, the active song's card is whole in the strip's view.
TEST_F(MainScreenLayoutTest, TheActiveCardIsWholeInViewAfterEveryRecall) {
    showAt({1280, 800});
    auto* strip = screen->setlistBar()->findChild<QScrollArea*>();
    ASSERT_NE(strip, nullptr);
    // Events are processed first so that pending layout and scrolling are done. Exactly one card
    // must be active; its rectangle is then mapped into the viewport's coordinates, where a card
    // cut off at either side is not contained and fails with its position.
    const auto activeCardInView = [&](int position) -> testing::AssertionResult {
        QApplication::processEvents();
        std::vector<SongCard*> active;
        for (SongCard* card : strip->widget()->findChildren<SongCard*>())
            if (card->isActive()) active.push_back(card);
        if (active.size() != 1) return testing::AssertionFailure() << active.size() << " active";
        const QRect shown(active[0]->mapTo(strip->viewport(), QPoint()), active[0]->size());
        if (strip->viewport()->rect().contains(shown)) return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "song " << position + 1 << " at " << shown.x() << ".." << shown.right()
               << " of a view " << strip->viewport()->width() << " wide";
    };
    // Walks from position 1 to 39, one key press each, asserting the index so that a lost key
    // press is not mistaken for a scrolling fault.
    for (int position = 1; position < 40; ++position) {
        QTest::keyClick(screen, Qt::Key_Right);
        ASSERT_EQ(screen->state().setlist().activeIndex(), position);
        EXPECT_TRUE(activeCardInView(position)) << "Right";
    }
    // A card chosen by number (as a pedal, MIDI or the phone does) and the way back.
    screen->state().perform(stage_command::SelectSong{20});
    EXPECT_TRUE(activeCardInView(20)) << "by number";
    // Starts at 19 because the jump above left position 20 active.
    for (int position = 19; position >= 0; --position) {
        QTest::keyClick(screen, Qt::Key_Left);
        EXPECT_TRUE(activeCardInView(position)) << "Left";
    }
    // The window leaves full screen for a narrower one with the last song on.
    screen->state().perform(stage_command::SelectSong{39});
    // Only the size changes here, with no new recall, so the strip has to bring the active card
    // back into view because of the resize alone.
    showAt({800, 600});
    EXPECT_TRUE(activeCardInView(39)) << "after the window narrowed";
    test::keepScreenshot(*screen, QStringLiteral("last-song-800x600"));
}

}  // namespace
}  // namespace velmora
