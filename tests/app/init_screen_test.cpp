/*
 * Checks where the start-up screen leads, by giving it a notes folder and a stored skip flag and
 * letting the event loop run. The answer comes after show() returns, so the tests wait on the
 * routed signal before they read showHome() and the current screen. One test deletes the screen
 * before that answer can be handled, and another blocks the folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "app/init_screen.h"
#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "desktop/app_context.h"
#include "platform/preferences_store.h"
#include "services/audio_controller.h"
#include "services/notes_path_service.h"
#include "session/stage_services.h"
#include "support/session/log_capture.h"
#include "support/session/temp_home.h"

namespace velmora {
namespace {

class InitScreenTest : public ::testing::Test {
  protected:
    void writeCatalogueFile(const char* name) {
        QFile file(getNotesDirectory() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[]");
    }

    // Order matters: the temporary home comes first so that it is in place before the store is
    // built, and each later member borrows earlier ones. Destruction runs in reverse, so the
    // context goes before the stage, services and engine it relies on.
    test::TempHome home;
    PreferencesStore store;
    QWidget view;
    AudioEngine engine{std::make_unique<OfflineBackend>()};
    AudioController audio{engine};
    StageServices services{audio, nullptr, store};
    Stage stage{services};
    AppContext context{&view, stage};
};

// An empty skipped leaves the flag unwritten, which is a separate case from a stored false.
struct RoutingCase {
    bool notesJson;
    bool padsJson;
    std::optional<bool> skipped;
    bool expectHome;
};

TEST_F(InitScreenTest, RoutesOnceOnTheCataloguesOrTheSkipFlag) {
    const RoutingCase cases[] = {
        {true, true, std::nullopt, true},    // library present
        {true, false, std::nullopt, false},  // pads.json missing
        {true, false, false, false},
        {false, false, true, true},  // user went on without sounds
        {false, false, std::nullopt, false},
        {true, true, true, true},
    };
    for (const auto& entry : cases) {
        // Each case starts with no folder and no preferences. Otherwise the fourth row's skip flag
        // would still be stored for the fifth, which expects the download screen.
        QDir(home.notesPath()).removeRecursively();
        QFile::remove(store.filePath());
        if (entry.notesJson) writeCatalogueFile("notes.json");
        if (entry.padsJson) writeCatalogueFile("pads.json");
        if (entry.skipped) {
            ASSERT_TRUE(store.setBoolean("notes_skipped", *entry.skipped));
        }

        InitScreen screen(context);
        QSignalSpy routed(&screen, &InitScreen::routed);
        screen.show();
        EXPECT_FALSE(screen.showHome().has_value());
        ASSERT_TRUE(routed.wait(5000));
        ASSERT_TRUE(screen.showHome().has_value());
        EXPECT_EQ(*screen.showHome(), entry.expectHome)
            << entry.notesJson << entry.padsJson << entry.skipped.value_or(false);
        ASSERT_NE(screen.currentScreen(), nullptr);
        EXPECT_EQ(screen.currentScreen()->objectName(),
                  entry.expectHome ? "HomeScreen" : "DownloadScreen");
        // Runs the event loop a little longer so that a second routed signal would be counted.
        QTest::qWait(20);
        EXPECT_EQ(routed.count(), 1);
    }
}

TEST_F(InitScreenTest, ClosedBeforeTheFolderAnswersChangesNothing) {
    test::LogCapture log;
    auto* screen = new InitScreen(context);
    screen->show();
    delete screen;
    QTest::qWait(100);
    EXPECT_EQ(log.count("[Startup]"), 0);
    for (const QWidget* widget : QApplication::allWidgets()) {
        EXPECT_NE(widget->objectName(), "HomeScreen");
        EXPECT_NE(widget->objectName(), "DownloadScreen");
    }
}

TEST_F(InitScreenTest, AnUnusableNotesFolderLeadsToTheDownloadScreen) {
    ASSERT_TRUE(home.blockNotesFolder());
    test::LogCapture log;
    InitScreen screen(context);
    QSignalSpy routed(&screen, &InitScreen::routed);
    screen.show();
    ASSERT_TRUE(routed.wait(5000));
    // An empty optional does not equal false, so this also proves that a route was chosen.
    EXPECT_EQ(screen.showHome(), false);
    EXPECT_TRUE(log.contains("[Startup] Could not check the notes folder: "));
}

}  // namespace
}  // namespace velmora
