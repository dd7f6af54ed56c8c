/*
 * Wraps Qt's single-shot timer as a scheduler; tasks need a running event loop.
 */
#include "widgets/dialogs/one_shot_scheduler.h"

#include <QTimer>

namespace velmora {

OneShotScheduler realTimeScheduler() {
    return [](std::chrono::milliseconds delay, std::function<void()> task) {
        QTimer::singleShot(delay, std::move(task));
    };
}

}  // namespace velmora
