#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "setlist_test_songs.h"
#include "widgets/modal_overlay.h"
#include "widgets/rename_dialog.h"
#include "widgets/save_song_modal.h"
#include "widgets/setlist_bar.h"

namespace velmora {
namespace {

// Stands in for the main screen's focus holder: records the keys that reach it.
class KeyRecorder : public QWidget {
  public:
    KeyRecorder() { setFocusPolicy(Qt::StrongFocus); }
    std::vector<int> keys;

  protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

class SetlistFocusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetlistBarInputs in;
        in.songs = {test::makeSong("a", "Um"), test::makeSong("b", "Dois")};
        in.activeSongId = "a";
        in.editMode = true;
        in.onSelect = [](const SetlistSong&) {};
        in.onNext = [] {};
        in.onAdd = [] {};
        in.onToggleEdit = [] {};
        in.onReorder = [](int, int) {};
        in.onRename = [](const SetlistSong&, const std::string&) {};
        m_bar = new SetlistBar(in, &m_screen);
        m_bar->setDialogScreen(&m_screen);
        auto* layout = new QVBoxLayout(&m_screen);
        layout->addStretch(1);
        layout->addWidget(m_bar);
        m_screen.resize(1000, 400);
        m_screen.show();
        m_screen.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_screen));
        m_screen.setFocus();
    }

    // A key as the system delivers it: to whatever window and widget hold the keyboard.
    void typeKey(Qt::Key key) { QTest::keyClick(m_screen.windowHandle(), key); }

    KeyRecorder m_screen;
    SetlistBar* m_bar = nullptr;
};

TEST_F(SetlistFocusTest, ClicksOnTheBarLeaveTheFocusWithTheScreen) {
    for (const char* name : {"nextButton", "addButton", "editButton", "songCard", "moveRightButton",
                             "storeButton", "setlistStrip"}) {
        test::click(m_bar->findChild<QWidget*>(QString::fromLatin1(name)));
        EXPECT_EQ(QApplication::focusWidget(), &m_screen) << name << " took the focus";
    }
    typeKey(Qt::Key_Right);
    EXPECT_EQ(m_screen.keys, std::vector<int>{Qt::Key_Right});
}

TEST_F(SetlistFocusTest, OpenDialogsTakeTheStageKeysUntilTheyClose) {
    test::click(m_bar->findChild<QWidget*>(QStringLiteral("renameButton")));
    auto* rename = m_screen.findChild<RenameDialog*>();
    ASSERT_NE(rename, nullptr);
    QPointer<QWidget> layer = rename->parentWidget();
    typeKey(Qt::Key_Space);
    typeKey(Qt::Key_Left);
    EXPECT_TRUE(m_screen.keys.empty());
    EXPECT_EQ(rename->nameField()->text(), "Um ");
    typeKey(Qt::Key_Escape);
    EXPECT_FALSE(layer && layer->isVisible());
    EXPECT_TRUE(m_screen.keys.empty()) << "the Escape that closed the dialog reached the screen";

    int cancels = 0;
    auto* save = new SaveSongModal({}, {}, {}, [&cancels] { ++cancels; });
    layer = ModalOverlay::open(&m_screen, save, true);
    typeKey(Qt::Key_Space);
    typeKey(Qt::Key_Right);
    typeKey(Qt::Key_Return);
    EXPECT_TRUE(m_screen.keys.empty());
    test::click(save->nameField());
    typeKey(Qt::Key_Space);
    EXPECT_EQ(save->nameField()->text(), " ");
    typeKey(Qt::Key_Escape);
    EXPECT_FALSE(layer && layer->isVisible());
    EXPECT_EQ(cancels, 0);

    typeKey(Qt::Key_Space);
    EXPECT_EQ(m_screen.keys, std::vector<int>{Qt::Key_Space});
}

}  // namespace
}  // namespace velmora
