/*
 * Sizes, titles, shows and focuses a window it does not own. The window is held through a
 * QPointer, so once it is destroyed the window steps are skipped.
 */
#include "desktop/window_manager.h"

#include <QTimer>

namespace velmora {

WindowManager::WindowManager(QWidget* window, QObject* parent)
    : QObject(parent), m_window(window) {}

void WindowManager::ensureInitialized() {
    m_initialized = true;
}

void WindowManager::waitUntilReadyToShow(const WindowOptions& options,
                                         std::function<void()> ready) {
    if (m_window) {
        m_window->resize(options.size);
        m_window->setMinimumSize(options.minimumSize);
        if (options.fullScreen) {
            // OR-ing the flag in keeps other state bits, such as maximised, for when full screen
            // ends.
            m_window->setWindowState(m_window->windowState() | Qt::WindowFullScreen);
        }
        m_window->setWindowTitle(options.title);
    }
    // The callback runs even when the window is gone. Passing `this` as context drops it if the
    // manager is destroyed first.
    QTimer::singleShot(0, this, [ready = std::move(ready)] {
        if (ready) ready();
    });
}

void WindowManager::show() {
    if (!m_window) return;
    if (m_window->isMinimized()) {
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void WindowManager::focus() {
    if (!m_window) return;
    m_window->activateWindow();
    m_window->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace velmora
