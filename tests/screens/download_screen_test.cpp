/*
 * Drives the first-run download screen by mouse clicks and checks its widgets, its state, the
 * outcome it reports and the flags it leaves on disk. The fixture builds the services, stage and
 * context the screen needs, points it at a local HTTPS server when a test wants a download, and
 * records each outcome in a list. Tests set up the server and its library first, then open the
 * screen, click and wait on a condition while the event loop runs. A derived fixture swaps in a
 * preferences store that cannot be written, to see what the screen does when a flag is lost.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "app/velmora_theme.h"
#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "build_settings.h"
#include "desktop/app_context.h"
#include "desktop/display_fonts.h"
#include "platform/preferences_store.h"
#include "screens/download_screen.h"
#include "services/audio_controller.h"
#include "services/notes_path_service.h"
#include "session/stage_services.h"
#include "support/session/https_library_server.h"
#include "support/session/log_capture.h"
#include "support/session/temp_home.h"
#include "support/session/zip_builder.h"
#include "widgets/kit/linear_progress_bar.h"

namespace velmora {
namespace {

using test::HttpsLibraryServer;
using test::ZipEntry;

constexpr int kWaitMs = 30'000;
// 4 KiB pieces 20 ms apart: the attempt lasts long enough to be watched.
const QStringList kSlowServer{"--chunk-size", "4096", "--delay", "0.02"};

// The sound is noise, so the zip does not shrink and arrives in many pieces.
QByteArray library() {
    QByteArray sound(96 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& byte : sound) byte = static_cast<char>(generator.bounded(256));
    return test::makeZip({
        {"notes/notes.json", R"([{"id":"C","frequency":261.63}])"},
        {"notes/pads.json", R"(["Pad #0 Default"])"},
        {"notes/Pad #0 Default/C.mp3", sound},
    });
}

// Grabs the screen into $VELMORA_SCREENSHOT_DIR/<name>.png when that variable is set.
void saveScreenshot(QWidget& screen, const char* name) {
    const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    // Reached when a picture is wanted; other runs keep the default look, so no check may depend
    // on the theme or the fonts loaded here.
    theme::applyDarkTheme(*qApp);
    DisplayFonts::load();
    QCoreApplication::processEvents();  // let the layout catch up with the latest texts
    screen.grab().save(folder + "/" + name + ".png");
}

class DownloadScreenTest : public ::testing::Test {
  protected:
    // Separate from the constructor so that a derived fixture can redirect m_storeInUse, or a test
    // block the folder, before the services take hold of them. Each object is built on the one
    // before.
    void makeScreen() {
        m_services = std::make_unique<StageServices>(m_audio, nullptr, *m_storeInUse);
        m_stage = std::make_unique<Stage>(*m_services);
        m_context = std::make_unique<AppContext>(nullptr, *m_stage);
        m_screen = std::make_unique<DownloadScreen>(
            *m_context, [this](DownloadScreen::Outcome how) { m_outcomes.push_back(how); });
    }

    // Without a server the download settings stay at their defaults, so tests that open the screen
    // this way must not press the main button. It returns once the notes folder is known, which
    // happens some time after the screen is built; a test where that folder is unavailable calls
    // makeScreen() instead.
    void openScreen(const HttpsLibraryServer* server = nullptr) {
        makeScreen();
        if (server) {
            DownloadService::Settings settings;
            settings.url = server->libraryUrl();
            settings.extraCaPem = HttpsLibraryServer::certificatePem();
            settings.tempFolder = m_temp.path();
            m_screen->setDownloadSettings(settings);
        }
        m_screen->resize(1000, 700);
        m_screen->show();
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return m_screen->state().folderPath.has_value(); }, kWaitMs));
    }

    // Finds a child by object name and type, so renaming a widget in the screen breaks these
    // tests. The check is non-fatal because a function that returns a value cannot use a fatal
    // one; a missing widget is reported and null is returned.
    template <typename T>
    T* part(const char* name) const {
        T* found = m_screen->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton* mainButton() const { return part<QPushButton>("mainButton"); }
    QPushButton* skipButton() const { return part<QPushButton>("skipButton"); }
    LinearProgressBar* bar() const { return part<LinearProgressBar>("progressBar"); }
    QWidget* errorBox() const { return part<QWidget>("errorBox"); }

    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Suits attempts that end in failure. The click has already set the downloading state by the
    // time it returns, so the wait cannot end before the attempt has begun. A success is awaited
    // through m_outcomes instead.
    bool waitUntilIdle() {
        return QTest::qWaitFor([this] { return !m_screen->state().downloading; }, kWaitMs);
    }
    // Opens the file anew to see what was really stored. An empty result means the key is absent,
    // which the tests keep apart from false.
    std::optional<bool> flag(const char* key) const {
        return PreferencesStore(m_store.filePath()).boolean(QString::fromLatin1(key));
    }

    // Declaration order is part of the set-up: the store's path comes from the home folder, and
    // the screen is last, so it is destroyed before the list its callback fills and the context it
    // refers to.
    test::TempHome m_home;
    QTemporaryDir m_temp;
    PreferencesStore m_store{m_home.path() + "/.config/Velmora/Velmora.conf"};
    AudioEngine m_engine{std::make_unique<OfflineBackend>()};
    AudioController m_audio{m_engine};
    PreferencesStore* m_storeInUse = &m_store;
    std::unique_ptr<StageServices> m_services;
    std::unique_ptr<Stage> m_stage;
    std::unique_ptr<AppContext> m_context;
    std::vector<DownloadScreen::Outcome> m_outcomes;  // each time the screen was left
    std::unique_ptr<DownloadScreen> m_screen;
};

// A macro and not a function, so that a failed start ends the test itself and is reported at the
// test's own line.
#define ASSERT_SERVER_UP(server) \
    ASSERT_TRUE((server).startError().isEmpty()) << (server).startError().toStdString()

TEST_F(DownloadScreenTest, ReadyShowsTheTextsTheFolderAndBothWays) {
    openScreen();
    saveScreenshot(*m_screen, "download_ready");

    auto* title = part<QLabel>("title");
    EXPECT_EQ(title->text(), "VELMORA");
    // The value reads alpha, red, green, blue: FF is opaque, then C1, 20 and 3B give 193, 32 and
    // 59.
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor::fromRgba(0xFFC1203B));
    auto* caption = part<QLabel>("caption");
    EXPECT_EQ(caption->text(), QStringLiteral("by ") + QString::fromUtf8(build::kDeveloperName));
    EXPECT_TRUE(caption->font().italic());
    EXPECT_EQ(part<QLabel>("explanation")->text(),
              "Na primeira execucao, os sons sao baixados uma vez e salvos neste computador.");
    auto* folderLine = part<QLabel>("folderLine");
    EXPECT_TRUE(folderLine->isVisible());
    EXPECT_EQ(folderLine->text(), "Pasta: " + m_home.notesPath());
    EXPECT_TRUE(QDir(m_home.notesPath()).exists()) << "asking for the path creates the folder";

    EXPECT_FALSE(errorBox()->isVisible());
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_EQ(mainButton()->text(), "Baixar sons");
    EXPECT_TRUE(mainButton()->isEnabled());
    EXPECT_TRUE(skipButton()->isVisible());
    EXPECT_LE(title->parentWidget()->width(), DownloadScreen::kColumnMaxWidth);
    // Rules out a column that was not laid out, whose width of zero would satisfy the upper bound
    // above.
    EXPECT_GT(title->parentWidget()->width(), 0);
}

TEST_F(DownloadScreenTest, UnavailableFolderLeavesOutTheFolderLine) {
    // A file where the folder's parent should be: the notes folder cannot be created.
    ASSERT_TRUE(m_home.blockNotesFolder());
    // Starts before the screen is made so that the message cannot be missed. The log line is what
    // the test waits for, since the folder path stays empty and gives no signal of its own.
    test::LogCapture log;
    makeScreen();
    m_screen->show();

    ASSERT_TRUE(QTest::qWaitFor(
        [&log] { return log.contains("[Download] Could not get the notes folder"); }, kWaitMs));
    EXPECT_FALSE(m_screen->state().folderPath);
    EXPECT_FALSE(part<QLabel>("folderLine")->isVisible());
    EXPECT_EQ(mainButton()->text(), "Baixar sons");
    EXPECT_FALSE(errorBox()->isVisible());
}

struct AttemptCase {
    const char* name;
    QStringList serverOptions;
    // Whether the server tells the total size. Without it no fraction can be worked out, and the
    // bar is expected to stay indefinite to the end.
    bool sizeAnnounced;
};

class DownloadScreenAttemptTest : public DownloadScreenTest,
                                  public ::testing::WithParamInterface<AttemptCase> {};

TEST_P(DownloadScreenAttemptTest, DownloadsThenStoresTheFlagAndOpensTheMainScreen) {
    HttpsLibraryServer server(GetParam().serverOptions);
    ASSERT_SERVER_UP(server);
    server.setLibrary(library());
    openScreen(&server);

    click(mainButton());

    // Checked straight after the click, before any wait, so the screen has to switch to
    // downloading within the click itself.
    EXPECT_TRUE(m_screen->state().downloading);
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_TRUE(bar()->isIndefinite()) << "indefinite until the first fraction arrives";
    EXPECT_FALSE(mainButton()->isEnabled());
    EXPECT_FALSE(skipButton()->isVisible());
    saveScreenshot(*m_screen, "download_downloading_indefinite");
    click(mainButton());  // does nothing while an attempt runs

    bool sawFraction = false;
    // The condition doubles as an observer: each poll that finds a fraction compares the bar with
    // the state, and the first also takes a picture. The slow server leaves time for polls between
    // the pieces.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Once the main screen is open this screen only waits to be replaced.
            if (m_outcomes.empty() && !bar()->isIndefinite()) {
                if (!sawFraction) saveScreenshot(*m_screen, "download_downloading");
                sawFraction = true;
                EXPECT_DOUBLE_EQ(*bar()->fraction(), m_screen->state().progress);
            }
            return !m_outcomes.empty();
        },
        kWaitMs));

    // Works both ways: an announced size must have produced a fraction, and an unannounced one
    // must not have done so at any poll. The single outcome below also shows that the second click
    // started nothing that finished.
    EXPECT_EQ(sawFraction, GetParam().sizeAnnounced);
    EXPECT_EQ(m_outcomes, std::vector{DownloadScreen::Outcome::downloaded});
    EXPECT_EQ(flag("notes_downloaded"), true);
    EXPECT_EQ(flag("notes_skipped"), std::nullopt);
    EXPECT_TRUE(isNotesDownloaded()) << "the next start goes straight to the main screen";
}

INSTANTIATE_TEST_SUITE_P(
    Servers, DownloadScreenAttemptTest,
    ::testing::Values(AttemptCase{"SizeAnnounced", kSlowServer, true},
                      AttemptCase{"NoSize", kSlowServer + QStringList{"--no-length"}, false}),
    [](const ::testing::TestParamInfo<AttemptCase>& param) {
        return std::string(param.param.name);
    });

TEST_F(DownloadScreenTest, FailedShowsTheErrorOffersRetryAndSkip) {
    HttpsLibraryServer server({"--status", "404"});
    ASSERT_SERVER_UP(server);
    openScreen(&server);

    click(mainButton());
    ASSERT_TRUE(waitUntilIdle());
    saveScreenshot(*m_screen, "download_failed");

    ASSERT_TRUE(m_screen->state().error);
    EXPECT_TRUE(errorBox()->isVisible());
    EXPECT_EQ(part<QLabel>("errorText")->text(), "Os sons não foram encontrados no servidor.");
    EXPECT_EQ(part<QLabel>("errorAdvice")->text(),
              "Tente de novo mais tarde ou atualize o Velmora.");
    EXPECT_EQ(mainButton()->text(), "Tentar novamente");
    EXPECT_TRUE(mainButton()->isEnabled());
    EXPECT_TRUE(skipButton()->isVisible());
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_TRUE(m_outcomes.empty());
    EXPECT_EQ(flag("notes_downloaded"), std::nullopt);

    // The server still answers 404, so the retry goes through the whole cycle again: the error
    // disappears at the click and returns when the attempt ends.
    click(mainButton());
    EXPECT_TRUE(m_screen->state().downloading);
    EXPECT_FALSE(m_screen->state().error) << "a new attempt clears the error";
    EXPECT_FALSE(errorBox()->isVisible());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(errorBox()->isVisible());

    // Skipping stays possible after failures, and stores its own flag without claiming that the
    // sounds are there.
    click(skipButton());
    EXPECT_EQ(m_outcomes, std::vector{DownloadScreen::Outcome::skipped});
    EXPECT_EQ(flag("notes_skipped"), true);
    EXPECT_EQ(flag("notes_downloaded"), std::nullopt);
}

TEST_F(DownloadScreenTest, ClosedMidDownloadStoresNothing) {
    HttpsLibraryServer server(kSlowServer);
    ASSERT_SERVER_UP(server);
    server.setLibrary(library());
    openScreen(&server);

    click(mainButton());
    // Any progress above zero proves that data has arrived and the attempt is under way; this
    // needs a server that announces the size.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_screen->state().progress > 0; }, kWaitMs));
    m_screen.reset();
    // Keeps the event loop running for 1.5 seconds against roughly half a second of download, so a
    // late callback from the destroyed screen would have its chance to add an outcome or install
    // the files.
    QTest::qWait(1500);  // longer than the rest of the download would take

    EXPECT_TRUE(m_outcomes.empty());
    EXPECT_EQ(flag("notes_downloaded"), std::nullopt);
    EXPECT_FALSE(QFile::exists(m_home.notesPath() + "/notes.json"));
}

// A preferences file whose folder cannot be created: every write fails.
class UnwritableStoreTest : public DownloadScreenTest {
  protected:
    // Puts a plain file where the store's folder would have to be, so creating the folder fails
    // even for root. The store is redirected here because the test body builds the services from
    // m_storeInUse right afterwards.
    UnwritableStoreTest() {
        QFile blocker(m_home.path() + "/blocker");
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
        m_storeInUse = &m_unwritable;
    }
    PreferencesStore m_unwritable{m_home.path() + "/blocker/Velmora.conf"};
};

// The screen must not be left on a choice that would be forgotten: no outcome is reported, and
// both buttons stay as they were so that the musician can go on.
TEST_F(UnwritableStoreTest, SkipThatCannotBeStoredLeavesTheScreenAsItIs) {
    openScreen();

    click(skipButton());

    EXPECT_TRUE(m_outcomes.empty());
    EXPECT_FALSE(m_screen->state().error);
    EXPECT_TRUE(skipButton()->isVisible());
    EXPECT_EQ(mainButton()->text(), "Baixar sons");
}

// The download itself succeeds, but without the flag the attempt counts as failed and the main
// screen is not opened. That is why waiting for idle works here, unlike after a full success. The
// log has to name the flag that was not stored.
TEST_F(UnwritableStoreTest, SuccessWhoseFlagCannotBeStoredEndsFailed) {
    HttpsLibraryServer server;
    ASSERT_SERVER_UP(server);
    server.setLibrary(library());
    openScreen(&server);
    test::LogCapture log;

    click(mainButton());
    ASSERT_TRUE(waitUntilIdle());

    EXPECT_TRUE(m_outcomes.empty());
    ASSERT_TRUE(m_screen->state().error);
    EXPECT_EQ(m_screen->state().error->what,
              "Os sons foram baixados, mas a configuração não pôde ser salva.");
    EXPECT_EQ(log.count("[Download] Failed: storing \"notes_downloaded\": "), 1)
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(mainButton()->text(), "Tentar novamente");
    EXPECT_TRUE(errorBox()->isVisible());
}

}  // namespace
}  // namespace velmora
