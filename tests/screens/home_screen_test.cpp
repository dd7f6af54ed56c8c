#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <optional>

#include "app/service_binder.h"
#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "desktop/app_context.h"
#include "platform/preferences_store.h"
#include "screens/home_screen.h"
#include "screens/home_screen_state.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "support/temp_home.h"
#include "widgets/dialogs/blessing_dialog.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/metronome/metronome_panel.h"

namespace velmora {
namespace {

class HomeScreenTest : public ::testing::Test {
  protected:
    HomeScreenTest() {
        ServiceBinder::bindAll(context);
        window.resize(1280, 800);
        screen = new HomeScreen(context, &window);
        screen->resize(window.size());
        screen->installEventFilter(&firstPaint);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        closeBlessing();
    }

    // The blessing dialog opens after the first frame and holds the keys until it is closed.
    void closeBlessing() {
        BlessingDialog* blessing = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                blessing = window.findChild<BlessingDialog*>();
                return blessing != nullptr && blessing->isVisible();
            },
            2000);
        ASSERT_NE(blessing, nullptr);
        blessing->accept();
        QApplication::processEvents();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        screen->setFocus();
    }

    // Whether the engine was up when the screen was first painted.
    struct FirstPaintProbe : QObject {
        explicit FirstPaintProbe(AudioEngine& watched) : engine(&watched) {}
        AudioEngine* engine;
        std::optional<bool> engineReady;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && !engineReady)
                engineReady = engine->isInitialized();
            return false;
        }
    };

    // Declared before the window, so they outlive the screen the window deletes.
    test::TempHome home;
    PreferencesStore store;
    AudioEngine engine{std::make_unique<OfflineBackend>()};
    AudioController audio{engine};
    FirstPaintProbe firstPaint{engine};
    ClickGenerator generator;
    QWidget window;
    AppContext context{&window, audio, HostServices{&generator, &store, nullptr}};
    HomeScreen* screen;
};

TEST_F(HomeScreenTest, StageKeysComeBackAfterATypedTempoEnterOrAClickOnAnEmptySpot) {
    QTest::keyClick(screen, Qt::Key_Space);
    EXPECT_TRUE(screen->state().metronomeRunning());
    const auto startTyping = [&] {
        QTest::mouseClick(screen->metronomePanel()->tempoField(), Qt::LeftButton);
        ASSERT_TRUE(screen->metronomePanel()->tempoField()->hasFocus());
        screen->metronomePanel()->tempoField()->selectAll();
    };

    // A complete tempo applies and hands the keys back at once.
    startTyping();
    QTest::keyClicks(QApplication::focusWidget(), "95");
    EXPECT_EQ(screen->state().config().bpm, 95);
    EXPECT_TRUE(screen->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(screen->state().metronomeRunning());

    // Unfinished, Space is the field's; Enter drops the edit and the keys are the screen's.
    startTyping();
    QTest::keyClicks(QApplication::focusWidget(), "1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(screen->state().metronomeRunning());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(screen->hasFocus());
    EXPECT_EQ(screen->metronomePanel()->tempoField()->text(), QStringLiteral("95"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(screen->state().metronomeRunning());

    // Or a click on a spot no control uses.
    startTyping();
    QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(screen->width() / 2, 5));
    EXPECT_TRUE(screen->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(screen->state().metronomeRunning());
}

TEST_F(HomeScreenTest, TheFirstFrameComesBeforeTheEngineStarts) {
    ASSERT_TRUE(firstPaint.engineReady.has_value());
    EXPECT_FALSE(*firstPaint.engineReady);
    EXPECT_TRUE(engine.isInitialized()) << "started after the first frame, before the greeting";
}

TEST_F(HomeScreenTest, TheSaveDialogTakesTheKeysAndSavesTheCurrentSettings) {
    screen->showSaveModal();
    auto* overlay = screen->findChild<ModalOverlay*>();
    ASSERT_NE(overlay, nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(screen->state().metronomeRunning());
    auto* name = overlay->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClicks(name, "  Grande e o Senhor  ");
    QTest::keyClick(name, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(screen->state().songs().size(), 1u);
    EXPECT_EQ(screen->state().songs()[0]->name, "Grande e o Senhor");
    EXPECT_EQ(screen->state().activeIndex(), 0);
    EXPECT_EQ(screen->findChild<ModalOverlay*>(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(screen->state().metronomeRunning());
}

}  // namespace
}  // namespace velmora
