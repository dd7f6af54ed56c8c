/*
 * Sets up the theme, fonts and window before building the root widget in the host's view. The
 * window is shown from a callback handed to the window manager, and the event loop is left to the
 * caller.
 */
#include "app/app_entry.h"

#include <QApplication>
#include <QLayout>
#include <QVBoxLayout>

#include "app/velmora_app.h"
#include "app/velmora_theme.h"
#include "app/widget_map_writer.h"
#include "desktop/app_context.h"
#include "desktop/display_fonts.h"
#include "desktop/window_manager.h"

namespace velmora {
namespace {

WindowOptions mainWindowOptions() {
    return WindowOptions{QSize(1280, 800), QSize(800, 600), true, VelmoraApp::kTitle};
}

}  // namespace

VelmoraApp* startApplication(AppContext& context) {
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        application->setApplicationDisplayName(VelmoraApp::kTitle);
        theme::applyDarkTheme(*application);
    }
    DisplayFonts::load();

    if (WindowManager* windows = context.windowManager()) {
        windows->ensureInitialized();
        // The pointer is captured by value, so the callback does not depend on this function's
        // locals if it runs later.
        windows->waitUntilReadyToShow(mainWindowOptions(), [windows] {
            windows->show();
            windows->focus();
        });
    }

    QWidget* view = context.hostView();
    auto* root = new VelmoraApp(context, view);
    // A widget holds one layout at a time, so an existing one is reused.
    if (!view->layout()) {
        auto* layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    view->layout()->addWidget(root);
    WidgetMapWriter::startIfRequested();
    return root;
}

}  // namespace velmora
