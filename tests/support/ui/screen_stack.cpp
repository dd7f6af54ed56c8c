/*
 * Opens the main screen over a full set of services and drives its size. Tests that need heard
 * beats call hearTheClick() first or later; the destructor then undoes that attachment before the
 * members go.
 */
#include "support/ui/screen_stack.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "screens/home_screen.h"
#include "support/ui/greeting.h"
#include "widgets/dialogs/blessing_dialog.h"

namespace velmora::test {

ScreenStack::ScreenStack(std::unique_ptr<AudioBackend> backend) : engine(std::move(backend)) {}

ScreenStack::~ScreenStack() {
    // The card renders on its own thread until the click has left it.
    if (!m_clickHeard) return;
    engine.detachSource(&generator);
    generator.setHeardTimeline(nullptr);
}

void ScreenStack::hearTheClick() {
    // A second call must not attach the generator twice.
    if (m_clickHeard) return;
    m_clickHeard = true;
    generator.setHeardTimeline(&engine.heardTimeline());
    engine.attachSource(&generator);
}

HomeScreen* ScreenStack::openMainScreen() {
    window.resize(1280, 800);
    // The window is the parent and deletes the screen.
    screen = new HomeScreen(context, &window);
    screen->resize(window.size());
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    if (BlessingDialog* blessing = waitForGreeting(window, 2000)) blessing->accept();
    QApplication::processEvents();
    return screen;
}

void ScreenStack::showAt(int width, int height) {
    window.resize(width, height);
    if (screen) screen->resize(window.size());
    // Handling one layout event can post another, so several passes let nested layouts settle.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace velmora::test
