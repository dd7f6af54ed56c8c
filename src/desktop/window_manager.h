#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

namespace velmora {

struct WindowOptions {
    QSize size;
    QSize minimumSize;
    bool fullScreen = false;
    QString title;
};

// The window facility the application library uses to prepare the host's main window.
// UI thread only.
class WindowManager : public QObject {
    Q_OBJECT
  public:
    explicit WindowManager(QWidget* window, QObject* parent = nullptr);

    void ensureInitialized();
    // Applies size, minimum size, full screen and title in that order, then calls `ready`
    // from the event loop.
    void waitUntilReadyToShow(const WindowOptions& options, std::function<void()> ready);
    // Shows the window (restored first when minimised) as the active window.
    void show();
    void focus();

    QWidget* window() const { return m_window; }

  private:
    QPointer<QWidget> m_window;
    bool m_initialized = false;
};

}  // namespace velmora
