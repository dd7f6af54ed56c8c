#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QTest>
#include <QWidget>

#include "platform/display_fonts.h"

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

}  // namespace velmora::test
