#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <vector>

#include "desktop/display_fonts.h"

namespace velmora::test {

// Widgets are shown offscreen (so they get real input events) with the embedded fonts loaded.
class WidgetTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { DisplayFonts::load(); }

    // On the dark page colour, as on the main screen, so glows can be measured.
    static void showAndWait(QWidget& widget) {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::Window, QColor(0x0C, 0x0C, 0x0E));
        widget.setPalette(palette);
        widget.setAutoFillBackground(true);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }

    static QImage snapshot(QWidget& widget) {
        return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
};

// Where the main window's keyboard focus sits once a popup has closed. (The offscreen platform
// leaves the closed popup's window active instead of giving activation back, so the window's
// own focus widget is what is checked.)
inline QWidget* mainWindowFocus(QWidget& window) {
    QTest::qWait(10);
    return window.window()->focusWidget();
}

// Stands in for the main screen's focus holder, which must keep the stage keys while the panels
// are used with the mouse.
class KeyHolder : public QWidget {
  public:
    std::vector<int> keys;
    KeyHolder() { setFocusPolicy(Qt::StrongFocus); }

  protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

}  // namespace velmora::test
