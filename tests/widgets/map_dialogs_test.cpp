/*
 * Drives the save and rename dialogs as a user would and checks the sections their signals carry.
 * Both hold a map editor that starts hidden and is opened by a toggle, and what is saved comes
 * from that editor whether it is showing or not. The tests hand a map in through the settings or
 * paste it as text, press a button, and compare the recorded signals with the expected sections.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <string>
#include <vector>

#include "models/klick_tempo_map.h"
#include "setlist_test_songs.h"
#include "widget_test_env.h"
#include "widgets/dialogs/map_editor.h"
#include "widgets/dialogs/map_text_box.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/dialogs/rename_dialog.h"
#include "widgets/dialogs/save_song_modal.h"
#include "widgets/dialogs/section_fields.h"
#include "widgets/setlist/setlist_bar.h"

namespace velmora {
namespace {

using Sections = std::vector<SongSection>;

// Two bars at 120, then four bars of 3/4 going from 140 to 150. The save test pastes this same
// text, so comparing with this result shows that the editor reads it as the parser does.
Sections twoSections() {
    return KlickTempoMap::read("intro: 2 120\nrefrao: 4 3/4 140-150\n").sections;
}

// Searches the whole tree below the parent and gives null when no widget has both the name and the
// type.
template <typename T>
T* child(QWidget& parent, const char* name) {
    return parent.findChild<T*>(QString::fromLatin1(name));
}

// The dialogs over a screen the size of the smallest the program runs on.
class MapDialogsTest : public test::WidgetTest {
  protected:
    // The screen is shown first because a child counts as visible only while its ancestors are,
    // and the tests ask isVisible() of the editors.
    MapDialogsTest() {
        screen.resize(800, 600);
        showAndWait(screen);
    }

    // The text replaces whatever the box held, so the pasted map takes the place of the old one
    // instead of adding to it. An empty text takes the map away.
    static void paste(MapEditor& editor, const QString& text) {
        test::click(child<QPushButton>(editor, "pasteMapButton"));
        editor.textBox()->textField()->setPlainText(text);
        test::click(child<QPushButton>(editor, "applyMapButton"));
    }

    QWidget screen;
};

TEST_F(MapDialogsTest, TheSaveDialogKeepsItsSizeUntilTheMapIsOpenedAndReportsTheMap) {
    std::vector<Sections> saved;
    const auto open = [&](const AppConfig& config) {
        auto* modal = new SaveSongModal(config, test::testNotes());
        QObject::connect(modal, &SaveSongModal::saveChosen,
                         [&](const std::string&, const std::vector<MidiOutMessage>&,
                             const Sections& sections) { saved.push_back(sections); });
        ModalOverlay::open(&screen, modal, true);
        // Lets the layout settle, since the widths are read right after this.
        QApplication::processEvents();
        return modal;
    };

    // A plain song: the box as wide as ever, the map hidden, and a plain song saved.
    SaveSongModal* plain = open(AppConfig{});
    EXPECT_EQ(plain->width(), NameEntryBox::kWidth);
    EXPECT_FALSE(plain->mapEditor()->isVisible());
    EXPECT_EQ(plain->mapToggle()->text(), QStringLiteral("MAPA"));
    plain->nameField()->setText(QStringLiteral("Simples"));
    test::click(child<QPushButton>(*plain, "saveButton"));
    ASSERT_EQ(saved.size(), 1U);
    // No sections is how a plain song is told from one with a map.
    EXPECT_TRUE(saved[0].empty());

    // Opened, the map stands beside the fields and the box stays on the screen.
    test::click(plain->mapToggle());
    QApplication::processEvents();
    EXPECT_TRUE(plain->mapEditor()->isVisible());
    // Strictly more than the two widths together, so the editor has room of its own and takes none
    // from the fields.
    EXPECT_GT(plain->width(), NameEntryBox::kWidth + MapEditor::kWidth);
    EXPECT_TRUE(screen.rect().contains(plain->geometry()));
    plain->grab().save(QStringLiteral("/tmp/save-dialog-map-open.png"));
    paste(*plain->mapEditor(), QStringLiteral("intro: 2 120\nrefrao: 4 3/4 140-150\n"));
    // Closing the map again keeps what was made in it.
    test::click(plain->mapToggle());
    QApplication::processEvents();
    EXPECT_EQ(plain->width(), NameEntryBox::kWidth);
    test::click(child<QPushButton>(*plain, "saveButton"));
    ASSERT_EQ(saved.size(), 2U);
    EXPECT_EQ(saved[1], twoSections());
    // The dialog goes with its parent, which owns it as a child widget.
    plain->parentWidget()->deleteLater();

    // The current settings' map is the one the new song starts with, and is saved untouched.
    AppConfig mapped;
    mapped.sections = twoSections();
    SaveSongModal* withMap = open(mapped);
    EXPECT_EQ(withMap->mapEditor()->sections(), twoSections());
    withMap->nameField()->setText(QStringLiteral("Com mapa"));
    // Return in the name field must save just as the button does.
    QTest::keyClick(withMap->nameField(), Qt::Key_Return);
    ASSERT_EQ(saved.size(), 3U);
    EXPECT_EQ(saved[2], twoSections());
}

TEST_F(MapDialogsTest, RenamingReportsTheSongsMapAsTheDialogLeavesIt) {
    SetlistSong song = test::makeSong("a", "Louvor", 120);
    song.config.sections = twoSections();
    SetlistBarInputs inputs;
    inputs.songs = {song};
    inputs.activeSongId = "a";
    inputs.editMode = true;
    // The bar is a local with the fixture's screen as parent: it is destroyed first and leaves the
    // screen's children, so it is not deleted twice.
    SetlistBar bar(inputs, &screen);
    // The bar's dialogs open over this widget, which is why openRename() searches the screen and
    // not the bar.
    bar.setDialogScreen(&screen);
    bar.resize(800, bar.height());
    bar.show();
    std::vector<std::pair<QString, Sections>> renames;
    QObject::connect(&bar, &SetlistBar::renameRequested,
                     [&](int position, const QString& name, const Sections& sections) {
                         EXPECT_EQ(position, 0);
                         renames.emplace_back(name, sections);
                     });

    const auto openRename = [&] {
        test::click(child<QWidget>(bar, "renameButton"));
        QApplication::processEvents();
        auto* dialog = screen.findChild<RenameDialog*>();
        // ASSERT_NE cannot be used in a lambda that returns a value, so each caller asserts the
        // pointer before using it.
        EXPECT_NE(dialog, nullptr);
        return dialog;
    };

    // Untouched, the map goes back as it came.
    RenameDialog* dialog = openRename();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mapEditor()->sections(), twoSections());
    EXPECT_FALSE(dialog->mapEditor()->isVisible());
    dialog->nameField()->setText(QStringLiteral("Louvor Novo"));
    test::click(child<QPushButton>(*dialog, "saveButton"));
    ASSERT_EQ(renames.size(), 1U);
    EXPECT_EQ(renames[0], std::make_pair(QStringLiteral("Louvor Novo"), twoSections()));
    // processEvents() does not carry out a deleteLater() here, so it is forced; the next search
    // for a RenameDialog could otherwise find the one just closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Edited: one more bar in the first section, the last removed.
    dialog = openRename();
    ASSERT_NE(dialog, nullptr);
    test::click(dialog->mapToggle());
    MapEditor& editor = *dialog->mapEditor();
    // The fields edit the chosen section, so the row is set before the value: the first goes from
    // 2 bars to 3, then the second is chosen and removed.
    editor.sectionList()->setCurrentRow(0);
    editor.fields()->barsField()->setValue(3);
    editor.sectionList()->setCurrentRow(1);
    test::click(child<QPushButton>(editor, "removeSectionButton"));
    test::click(child<QPushButton>(*dialog, "saveButton"));
    ASSERT_EQ(renames.size(), 2U);
    Sections expected = {twoSections()[0]};
    expected[0].bars = 3;
    EXPECT_EQ(renames[1].second, expected);

    // "Cancelar" reports nothing, whatever was done to the map.
    dialog = openRename();
    ASSERT_NE(dialog, nullptr);
    test::click(dialog->mapToggle());
    paste(*dialog->mapEditor(), QString());
    test::click(child<QPushButton>(*dialog, "cancelButton"));
    EXPECT_EQ(renames.size(), 2U);
}

}  // namespace
}  // namespace velmora
