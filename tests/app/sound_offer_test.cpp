// A musician who went on without sounds is offered the download again from the PAD module: the
// download screen takes the window, and leaving it brings back the same main screen, with the
// downloaded timbres and playable keys after a download, and exactly as it was after a skip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/init_screen.h"
#include "app/velmora_theme.h"
#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "desktop/app_context.h"
#include "desktop/display_fonts.h"
#include "platform/preferences_store.h"
#include "screens/download_screen.h"
#include "screens/home_screen.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "services/pad_audio_service.h"
#include "services/setlist_storage.h"
#include "session/setlist_session.h"
#include "session/stage_services.h"
#include "session/stage_session.h"
#include "support/session/https_library_server.h"
#include "support/session/temp_home.h"
#include "support/session/tone_wav.h"
#include "support/session/zip_builder.h"
#include "support/ui/greeting.h"
#include "support/ui/screen_stack.h"
#include "widgets/dialogs/blessing_dialog.h"
#include "widgets/kit/ridi_action_button.h"
#include "widgets/kit/well_selector.h"
#include "widgets/pad/pad_panel.h"
#include "widgets/pad/ridi_pad.h"

namespace velmora {
namespace {

using test::HttpsLibraryServer;

constexpr int kWaitMs = 30'000;
constexpr int kTempo = 97;

// Two keys in two timbres; only C has a recording, a real one the engine can play.
QByteArray library() {
    QTemporaryDir folder;
    const QString tone = folder.path() + "/C.wav";
    if (!test::writeToneWav(tone, 261.63, 1.0)) return {};
    QFile file(tone);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return test::makeZip({
        {"notes/notes.json",
         R"([{"id":"C","frequency":261.63},{"id":"D","cifra":"D","frequency":293.66}])"},
        {"notes/pads.json", R"(["Pad #0 Default","Pad #1 Airy High"])"},
        {"notes/Pad #0 Default/C.mp3", file.readAll()},
    });
}

// Grabs the window into $VELMORA_SCREENSHOT_DIR/<name>-<w>x<h>.png when that variable is set.
void saveScreenshot(QWidget& window, const char* name) {
    const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    theme::applyDarkTheme(*qApp);
    QCoreApplication::processEvents();
    window.grab().save(QStringLiteral("%1/%2-%3x%4.png")
                           .arg(folder, QString::fromLatin1(name))
                           .arg(window.width())
                           .arg(window.height()));
}

class SoundOfferTest : public ::testing::Test, protected test::ScreenStack {
  protected:
    SoundOfferTest() : ScreenStack(std::make_unique<OfflineBackend>()) {}

    void SetUp() override {
        DisplayFonts::load();
        ASSERT_TRUE(store.setBoolean("notes_skipped", true));
        ASSERT_TRUE(SetlistStorage(store).save({SetlistSong{"a", "Abertura", AppConfig{}}}));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        init = new InitScreen(context, &window);
        layout->addWidget(init);
        window.resize(1280, 800);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(QTest::qWaitFor([this] { return init->homeScreen() != nullptr; }, kWaitMs));
        screen = init->homeScreen();
        closeBlessing();
        // Routed home by the skip flag: the built-in keys, and the offer under them.
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return panel().downloadButton()->isVisible(); }, kWaitMs));
        // The musician's own state, which the trip to the download screen must not lose.
        screen->state().perform(stage_command::SelectSong{0});
        screen->state().applyPanelConfig(screen->state().config().copyWith({.bpm = kTempo}));
    }

    void closeBlessing() {
        BlessingDialog* blessing = test::waitForGreeting(window, kWaitMs);
        ASSERT_NE(blessing, nullptr);
        blessing->accept();
        QApplication::processEvents();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    PadPanel& panel() const { return *screen->padPanel(); }
    DownloadScreen* downloadScreen() const {
        return qobject_cast<DownloadScreen*>(init->currentScreen());
    }
    QPushButton* downloadPart(const char* name) const {
        return downloadScreen()->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // "Baixar sons" in the PAD module: the download screen takes the window, over the main
    // screen that stays alive behind it.
    void openTheOffer() {
        QTest::mouseClick(panel().downloadButton(), Qt::LeftButton);
        ASSERT_NE(downloadScreen(), nullptr);
        EXPECT_TRUE(downloadScreen()->isVisible());
        ASSERT_EQ(init->homeScreen(), screen) << "the main screen is kept, not rebuilt";
        EXPECT_FALSE(screen->isVisible());
    }

    // The stage keys reach the main screen again: Space starts the click and stops it.
    void expectTheStageKeysWork() {
        ASSERT_EQ(init->currentScreen(), screen);
        EXPECT_EQ(QApplication::focusWidget(), screen);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(screen->state().metronomeRunning());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_FALSE(screen->state().metronomeRunning());
    }

    void expectTheMusiciansStateKept() {
        EXPECT_EQ(screen->state().config().bpm, kTempo);
        ASSERT_EQ(screen->state().setlist().songs().size(), 1u);
        EXPECT_EQ(screen->state().setlist().activeSongId(), std::optional<std::string>("a"));
    }

    InitScreen* init = nullptr;
};

TEST_F(SoundOfferTest, SkippingAgainReturnsToTheMainScreenAsItWas) {
    saveScreenshot(window, "pad-offer");
    window.resize(800, 600);
    saveScreenshot(window, "pad-offer");
    // At the smallest window the modules scroll; the offer sits at the PAD module's foot.
    auto* modules = qobject_cast<QScrollArea*>(screen->modulesArea());
    ASSERT_NE(modules, nullptr);
    modules->ensureWidgetVisible(panel().downloadButton());
    saveScreenshot(window, "pad-offer-scrolled");
    window.resize(1280, 800);
    const std::vector<Note> builtIn = panel().inputs().notes;

    openTheOffer();
    QTest::mouseClick(downloadPart("skipButton"), Qt::LeftButton);

    EXPECT_EQ(init->currentScreen(), screen);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_TRUE(panel().inputs().soundsMissing);
    EXPECT_EQ(panel().inputs().notes, builtIn);
    EXPECT_TRUE(panel().downloadButton()->isVisible()) << "the offer stays";
    expectTheMusiciansStateKept();
    expectTheStageKeysWork();
}

TEST_F(SoundOfferTest, AFinishedDownloadReturnsWithTheTimbresListedAndAKeyPlayable) {
    HttpsLibraryServer server;
    ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
    const QByteArray zip = library();
    ASSERT_FALSE(zip.isEmpty());
    server.setLibrary(zip);
    QTemporaryDir temp;

    openTheOffer();
    DownloadService::Settings settings;
    settings.url = server.libraryUrl();
    settings.extraCaPem = HttpsLibraryServer::certificatePem();
    settings.tempFolder = temp.path();
    downloadScreen()->setDownloadSettings(settings);
    QTest::mouseClick(downloadPart("mainButton"), Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return init->currentScreen() == screen && !panel().inputs().soundsMissing; },
        kWaitMs));
    EXPECT_FALSE(panel().downloadButton()->isVisible());
    ASSERT_EQ(panel().pads().size(), 2u);
    EXPECT_EQ(panel().pads()[0]->label(), "C");
    EXPECT_EQ(panel().pads()[1]->label(), "D");
    ASSERT_NE(panel().folderSelector(), nullptr);
    EXPECT_EQ(panel().folderSelector()->entries(),
              (QStringList{"Pad #0 Default", "Pad #1 Airy High"}));
    EXPECT_EQ(panel().folderSelector()->shownText(), "Pad #0 Default");
    expectTheMusiciansStateKept();
    EXPECT_EQ(store.boolean("notes_downloaded"), true);
    EXPECT_EQ(store.boolean("notes_skipped"), true) << "left as it was";

    QTest::mouseClick(panel().pads()[0], Qt::LeftButton);
    PadAudioService& pad = services.pad();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return pad.currentNoteId() == std::optional<std::string>("C") && pad.currentHandle();
        },
        kWaitMs))
        << "the downloaded recording plays";
    EXPECT_TRUE(engine.isValidVoiceHandle(*pad.currentHandle()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel().pads()[0]->active(); }, kWaitMs));
    expectTheStageKeysWork();
}

}  // namespace
}  // namespace velmora
