/*
 * Renders the main screen's dialogs and displays with long song names and tempo maps, and fails if
 * a widget or text doesn't fit at 800x600 or 1280x800. The fixture opens a fresh main screen for
 * each test, fills its setlist with forty generated songs and selects the first. Each test then
 * resizes the screen, brings up one state after another, lets Qt process its events, and passes
 * the widget tree to a shared check that also prints what it counted. Dialogs have to be closed
 * and setlist editing switched off between rounds, because widgets are looked up by type or name
 * in the one live screen.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <iostream>

#include "app/velmora_theme.h"
#include "audio/audio_engine.h"
#include "desktop/app_context.h"
#include "desktop/display_fonts.h"
#include "models/klick_tempo_map.h"
#include "platform/preferences_store.h"
#include "screens/home_screen.h"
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
#include "widgets/dialogs/map_editor.h"
#include "widgets/dialogs/map_text_box.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/dialogs/rename_dialog.h"
#include "widgets/dialogs/save_song_modal.h"
#include "widgets/setlist/setlist_bar.h"
#include "widgets/setlist/song_card.h"
#include "widgets/stage/stage_view.h"

namespace velmora {
namespace {

struct ScreenSize {
    int width;
    int height;
};
constexpr ScreenSize kSizes[] = {{800, 600}, {1280, 800}};

constexpr const char* kLongName =
    "Quão Grande És Tu (Versão Estendida com Ponte e Coro Final para o Encerramento)";
// Six sections under five labels: the second line of verso1 has no label but counts as a section
// of its own. The dialog test relies on that 6, so a line added here changes its expected count.
constexpr const char* kSongMap =
    "intro:   2 120\n"
    "verso1:  4 120\n"
    "         2 120-140\n"
    "refrao1: 4 3/4 140\n"
    "ponte1:  2 7/8 100\n"
    "final:   2 140-80\n";

QString sizeText(const ScreenSize& size) {
    return QStringLiteral("%1x%2").arg(size.width).arg(size.height);
}

// 40 songs with maps, every fifth one with a long name; the longest maps run past ten minutes.
std::vector<SetlistSong> fortyMappedSongs() {
    const std::vector<SongSection> map = KlickTempoMap::read(kSongMap).sections;
    std::vector<SetlistSong> songs;
    for (int i = 0; i < 40; ++i) {
        AppConfig config;
        // Odd songs get the note Db and even ones none, so cards with and without a note are both
        // laid out.
        config.noteId = i % 2 ? std::optional<std::string>("Db") : std::nullopt;
        AppConfigChanges changes;
        std::vector<SongSection> sections = map;
        // Only the last section grows, from 2 bars for song 0 to 392 for song 39. The lengths
        // differ while every map keeps its six sections.
        sections.back().bars = 2 + 10 * i;
        changes.sections = sections;
        config = config.copyWith(changes);
        // Songs 0, 5, 10 and so on to 35 share the long name, so only the id tells those eight
        // apart.
        const std::string name = i % 5 == 0 ? kLongName : "Canção " + std::to_string(i + 1);
        songs.push_back({"song-" + std::to_string(i), name, config});
    }
    return songs;
}

// The main screen on a gig where every song has a map.
class MapLayoutTest : public ::testing::Test, protected test::ScreenStack {
  protected:
    // Runs once, before any fixture builds a widget: theme and fonts decide how wide text is, and
    // so what the check measures.
    static void SetUpTestSuite() {
        theme::applyDarkTheme(*qApp);
        DisplayFonts::load();
    }

    MapLayoutTest() : ScreenStack(std::make_unique<test::PacedBackend>()) {
        hearTheClick();
        openMainScreen();
        // The import has to wait until the stored setlist is loaded. This is an EXPECT because
        // gtest's ASSERT macros return from the function, which a constructor doesn't allow.
        EXPECT_TRUE(QTest::qWaitFor([this] { return screen->state().setlist().loaded(); }, 5000));
        screen->state().setlist().importSongs(fortyMappedSongs(), false);
        screen->state().perform(stage_command::SelectSong{0});
        QApplication::processEvents();
    }

    // This overload hides the base's two-number showAt, so the base one has to be called by its
    // qualified name.
    void showAt(const ScreenSize& size) { ScreenStack::showAt(size.width, size.height); }

    // Whole, and cut with an ellipsis only where a song's own long name is too long to show.
    static void expectWhole(QWidget& tree, const QString& label) {
        const test::LayoutReport report = test::checkLayout(tree);
        std::cout << "layout | " << label.toStdString() << " | " << report.widgetsChecked
                  << " widgets | " << report.textsChecked << " texts\n";
        EXPECT_TRUE(report.whole())
            << label.toStdString() << ": " << report.describe().toStdString();
        // The first six characters, "Quão G", mark the long name. It is decoded from UTF-8 first,
        // so that ã counts as one character and not as two bytes. An elided text without them
        // fails.
        const QString longStart = QString::fromUtf8(kLongName).left(6);
        for (const QString& elided : report.elided)
            EXPECT_TRUE(elided.contains(longStart, Qt::CaseInsensitive))
                << label.toStdString() << ": " << elided.toStdString();
    }

    ModalOverlay* overlay() const { return screen->findChild<ModalOverlay*>(); }

    void closeOverlay() {
        if (ModalOverlay* open = overlay()) open->dismiss();
        // processEvents alone can leave deleteLater deletions pending, and a dialog still waiting
        // for its deletion could be found again by the next findChild. They are therefore
        // delivered explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

// Each naming dialog closed (as a plain song has it), with its map open, and in text mode.
TEST_F(MapLayoutTest, TheNamingDialogsAreWholeWithTheMapClosedOpenAndAsText) {
    const auto openSave = [this]() -> NameEntryBox* {
        screen->showSaveModal();
        return screen->findChild<SaveSongModal*>();
    };
    const auto openRename = [this]() -> NameEntryBox* {
        // toggleEditing flips the mode, so the state is read first; a blind call could switch
        // editing off. The events processed next let the bar update before its rename button is
        // looked up.
        if (!screen->state().setlist().editing()) screen->state().setlist().toggleEditing();
        QApplication::processEvents();
        QTest::mouseClick(screen->setlistBar()->findChild<QWidget*>(QStringLiteral("renameButton")),
                          Qt::LeftButton);
        return screen->findChild<RenameDialog*>();
    };
    for (const ScreenSize& size : kSizes) {
        showAt(size);
        for (const auto& [name, open] :
             std::initializer_list<std::pair<const char*, std::function<NameEntryBox*()>>>{
                 {"save", openSave}, {"rename", openRename}}) {
            NameEntryBox* box = open();
            ASSERT_NE(box, nullptr) << name;
            QApplication::processEvents();
            auto* map = box->findChild<MapEditor*>();
            ASSERT_NE(map, nullptr);
            // Song 0 is selected, and its generated map still has the six sections of kSongMap.
            EXPECT_EQ(map->sections().size(), 6U) << name << ": the song's own map";
            QPushButton* toggle = nullptr;
            for (QPushButton* button : box->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("MAPA")) toggle = button;
            ASSERT_NE(toggle, nullptr);
            const QString label = QStringLiteral("%1 %2").arg(name, sizeText(size));

            EXPECT_EQ(box->width(), NameEntryBox::kWidth);
            expectWhole(*overlay(), label + QStringLiteral(" map closed"));

            QTest::mouseClick(toggle, Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_TRUE(map->isVisible());
            // geometry() is relative to the box's parent, so this holds only while that parent
            // starts at the screen's top left corner.
            EXPECT_TRUE(screen->rect().contains(box->geometry())) << label.toStdString();
            test::keepScreenshot(*screen, QStringLiteral("%1-map-%2").arg(name, sizeText(size)));
            expectWhole(*overlay(), label + QStringLiteral(" map open"));

            QTest::mouseClick(map->findChild<QPushButton*>(QStringLiteral("pasteMapButton")),
                              Qt::LeftButton);
            // The second line is there to be refused: the assertion after applying needs an error
            // text, so the layout is measured with the message showing.
            map->textBox()->textField()->setPlainText(QStringLiteral("intro: 2 120\nx: 2 9/4 90"));
            QTest::mouseClick(map->findChild<QPushButton*>(QStringLiteral("applyMapButton")),
                              Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_FALSE(map->textBox()->errorText().isEmpty());
            EXPECT_TRUE(screen->rect().contains(box->geometry())) << label.toStdString();
            test::keepScreenshot(*screen,
                                 QStringLiteral("%1-map-text-%2").arg(name, sizeText(size)));
            expectWhole(*overlay(), label + QStringLiteral(" map as text"));
            closeOverlay();
        }
        // The rename round leaves editing on. It is switched off here so that the next size opens
        // its save dialog from the same state as the first.
        if (screen->state().setlist().editing()) screen->state().setlist().toggleEditing();
    }
}

// The cards with their lengths, the now-playing display with a section, and the stage view
// with the section playing and the next: whole on the smallest and the usual screen.
TEST_F(MapLayoutTest, TheMapsDisplaysFitTheScreens) {
    for (const ScreenSize& size : kSizes) {
        showAt(size);
        // The current inputs are read, changed in one field and set back, so a section shows
        // without the click playing and the other inputs stay as they were.
        SetlistBarInputs inputs = screen->setlistBar()->inputs();
        inputs.sectionPosition = SectionPosition{QStringLiteral("Pré-refrão 3"), 12, 16};
        screen->setlistBar()->setInputs(inputs);
        QApplication::processEvents();
        const QList<SongCard*> cards = screen->setlistBar()->findChildren<SongCard*>();
        // One card for each imported song. This count also keeps the loop below from passing on an
        // empty list.
        ASSERT_EQ(cards.size(), 40);
        for (SongCard* card : cards) EXPECT_FALSE(card->length().isEmpty());
        test::keepScreenshot(*screen, QStringLiteral("map-main-") + sizeText(size));
        expectWhole(*screen, QStringLiteral("main screen with maps ") + sizeText(size));
    }

    // Toggled once, outside the loop, so the stage view stays open for both sizes.
    screen->toggleStageView();
    for (const ScreenSize& size : kSizes) {
        showAt(size);
        StageView::Inputs inputs = screen->stageView()->inputs();
        inputs.sectionName = QStringLiteral("Pré-refrão 3");
        inputs.nextSectionName = QStringLiteral("Instrumental");
        screen->stageView()->setInputs(inputs);
        QApplication::processEvents();
        test::keepScreenshot(*screen, QStringLiteral("map-stage-") + sizeText(size));
        expectWhole(*screen, QStringLiteral("stage view with a section ") + sizeText(size));
    }
}

}  // namespace
}  // namespace velmora
