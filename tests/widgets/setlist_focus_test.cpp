#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "setlist_test_songs.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/dialogs/rename_dialog.h"
#include "widgets/dialogs/save_song_modal.h"
#include "widgets/setlist/setlist_bar.h"

namespace velmora {
namespace {

// Stands in for the main screen's focus holder: records the keys that reach it.
class KeyRecorder : public QWidget {
  public:
    KeyRecorder() { setFocusPolicy(Qt::StrongFocus); }
    std::vector<int> keys;

  protected:
    // The base handler is not called, as it would ignore the event and let it travel on to the
    // parent. Recorded keys therefore stop here.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

class SetlistFocusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetlistBarInputs in;
        in.songs = {test::makeSong("a", "Um"), test::makeSong("b", "Dois")};
        in.activeSongId = "a";
        in.editMode = true;
        // As in the program: window > screen (the focus holder) > a plain container > bar. The
        // bar finds the screen by itself as the one its rename dialog covers.
        m_screen = new KeyRecorder;
        // Parents own their children here: the container belongs to the screen, and adding the
        // screen to the window's layout below hands it to m_window, which deletes the whole tree.
        auto* container = new QWidget(m_screen);
        m_bar = new SetlistBar(in, container);
        (new QVBoxLayout(container))->addWidget(m_bar);
        auto* screenLayout = new QVBoxLayout(m_screen);
        screenLayout->addStretch(1);
        screenLayout->addWidget(container);
        (new QVBoxLayout(&m_window))->addWidget(m_screen);
        m_window.resize(1000, 400);
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        // Each test starts with the focus on the screen, so a later change of focus comes from the
        // test's own actions.
        m_screen->setFocus();
    }

    // A key as the system delivers it: to whatever window and widget hold the keyboard.
    void typeKey(Qt::Key key) { QTest::keyClick(m_window.windowHandle(), key); }

    QWidget m_window;
    KeyRecorder* m_screen = nullptr;
    SetlistBar* m_bar = nullptr;
};

TEST_F(SetlistFocusTest, ClicksOnTheBarLeaveTheFocusWithTheScreen) {
    // Nothing is connected to the bar's signals, so clicking "editButton" leaves edit mode on and
    // the card tools named after it can still be found. Where a name repeats on the cards,
    // findChild gives the first match.
    for (const char* name : {"nextButton", "addButton", "editButton", "songCard", "moveRightButton",
                             "storeButton", "setlistStrip"}) {
        test::click(m_bar->findChild<QWidget*>(QString::fromLatin1(name)));
        EXPECT_EQ(QApplication::focusWidget(), m_screen) << name << " took the focus";
    }
    typeKey(Qt::Key_Right);
    EXPECT_EQ(m_screen->keys, std::vector<int>{Qt::Key_Right});
}

TEST_F(SetlistFocusTest, OpenDialogsTakeTheStageKeysUntilTheyClose) {
    test::click(m_bar->findChild<QWidget*>(QStringLiteral("renameButton")));
    auto* rename = m_screen->findChild<RenameDialog*>();
    ASSERT_NE(rename, nullptr);
    QPointer<QWidget> layer = rename->parentWidget();
    typeKey(Qt::Key_Space);
    typeKey(Qt::Key_Left);
    EXPECT_TRUE(m_screen->keys.empty());
    EXPECT_EQ(rename->nameField()->text(), "Um ");
    typeKey(Qt::Key_Escape);
    EXPECT_FALSE(layer && layer->isVisible());
    EXPECT_TRUE(m_screen->keys.empty()) << "the Escape that closed the dialog reached the screen";
    typeKey(Qt::Key_Left);
    EXPECT_EQ(m_screen->keys, std::vector<int>{Qt::Key_Left}) << "the screen lost the stage keys";

    int cancels = 0;
    auto* save = new SaveSongModal({}, {});
    QObject::connect(save, &SaveSongModal::cancelChosen, [&cancels] { ++cancels; });
    layer = ModalOverlay::open(m_screen, save, true);
    // The name takes the keys as the dialog opens; Enter on a blank name does nothing.
    typeKey(Qt::Key_Space);
    typeKey(Qt::Key_Right);
    typeKey(Qt::Key_Return);
    EXPECT_EQ(m_screen->keys.size(), 1u);
    EXPECT_EQ(save->nameField()->text(), " ");
    test::click(save->nameField());
    typeKey(Qt::Key_Space);
    EXPECT_EQ(save->nameField()->text(), "  ");
    typeKey(Qt::Key_Escape);
    EXPECT_FALSE(layer && layer->isVisible());
    EXPECT_EQ(cancels, 0);

    typeKey(Qt::Key_Space);
    EXPECT_EQ(m_screen->keys, (std::vector<int>{Qt::Key_Left, Qt::Key_Space}));
}

}  // namespace
}  // namespace velmora
