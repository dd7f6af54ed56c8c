/*
 * Polls for the greeting while Qt's event loop keeps running, so the window can still create and
 * show it.
 */
#include "support/ui/greeting.h"

#include <QTest>
#include <QWidget>

#include "widgets/dialogs/blessing_dialog.h"

namespace velmora::test {

BlessingDialog* waitForGreeting(QWidget& window, int timeoutMs) {
    BlessingDialog* blessing = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            blessing = window.findChild<BlessingDialog*>();
            return blessing != nullptr && blessing->isVisible();
        },
        timeoutMs);
    // A dialog found but still hidden at the timeout counts as absent.
    return shown ? blessing : nullptr;
}

}  // namespace velmora::test
