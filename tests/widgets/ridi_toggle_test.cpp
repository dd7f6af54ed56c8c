/*
 * Checks the toggle row and the small toggle: which part of each takes a click, what is then
 * reported, and that the shown state waits for the owner's input. The row reports the value it
 * wants, the negation of the one it shows, while the small toggle reports a bare tap. The row's
 * LED is checked as well, through its render count and through sampled pixels.
 */
#include <optional>
#include <vector>

#include "widget_test_env.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/ridi_push_button.h"
#include "widgets/kit/ridi_toggle_row.h"
#include "widgets/kit/ridi_toggle_small.h"

namespace velmora {
namespace {

class RidiToggleRowTest : public test::WidgetTest {
  protected:
    std::vector<bool> reported;
    RidiToggleRow row{QStringLiteral("ACCENT"), true};

    void SetUp() override {
        QObject::connect(&row, &RidiToggleRow::toggled, [this](bool v) { reported.push_back(v); });
        // The tests click and sample at fixed x positions: 6 falls on the LED and 40 on the
        // caption.
        row.resize(260, row.sizeHint().height());
        showAndWait(row);
    }
};

TEST_F(RidiToggleRowTest, OnlyTheKeyReactsAndItReportsTheNegatedValue) {
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(6, row.height() / 2));   // LED
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(40, row.height() / 2));  // caption
    EXPECT_TRUE(reported.empty());

    // The event goes straight to the key, so (3, 3) is in the key's own coordinates.
    QTest::mouseClick(row.key(), Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(reported, std::vector<bool>{false});
    // Not rebuilt: still shows and reports from `true`.
    EXPECT_TRUE(row.key()->active());
    EXPECT_TRUE(row.led().lit());
    QTest::mouseClick(row.key(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(reported, (std::vector<bool>{false, false}));

    // Once the owner sets false, the next click negates that and reports true.
    row.setValue(false);
    QTest::mouseClick(row.key(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(reported, (std::vector<bool>{false, false, true}));
    EXPECT_FALSE(row.key()->active());
    EXPECT_FALSE(row.led().lit());
}

TEST_F(RidiToggleRowTest, LedIsNotRedrawnWhenItsInputsDidNotChange) {
    row.repaint();
    const int before = row.led().renderCount();
    ASSERT_GE(before, 1);
    row.setInputs(QStringLiteral("ACCENT"), true);
    row.repaint();
    // update() only schedules a paint; the wait that follows lets the event loop deliver it.
    row.update();
    QTest::qWait(20);
    EXPECT_EQ(row.led().renderCount(), before);

    row.setValue(false);
    row.repaint();
    EXPECT_EQ(row.led().renderCount(), before + 1);
}

TEST_F(RidiToggleRowTest, LitLedIsGreenWithAGlowAroundIt) {
    const QImage lit = snapshot(row);
    row.setValue(false);
    QTest::qWait(100);
    const QImage dark = snapshot(row);
    // LED box: 8 x 8 at x 4, vertically centred; sample its lower middle and a spot just
    // beside it, which only the glow reaches.
    const int ledBottom = (row.height() + 8) / 2 - 2;
    // x 8 is the middle of the box, which spans 4 to 12. In a row 20 px high the box would span y
    // 6 to 14 and `ledBottom` would be (20 + 8) / 2 - 2 = 12.
    const QColor litCore = lit.pixelColor(8, ledBottom);
    EXPECT_GT(litCore.green(), 180);
    EXPECT_LT(litCore.red(), 80);
    EXPECT_EQ(dark.pixelColor(8, ledBottom), QColor::fromRgba(kit::kLedOff));
    // x 14 is 2 px beyond the right edge of the box, so extra green there comes from the glow.
    EXPECT_GT(lit.pixelColor(14, ledBottom).green(), dark.pixelColor(14, ledBottom).green());
}

TEST(RidiToggleSmall, TapCallsTheOwnerAndTheLookWaitsForTheNewInput) {
    DisplayFonts::load();
    int taps = 0;
    RidiToggleSmall toggle(QStringLiteral("SOFT"), QStringLiteral("OFF"), false, kit::kLedAmber);
    QObject::connect(&toggle, &RidiToggleSmall::tapped, [&taps] { ++taps; });
    toggle.resize(toggle.sizeHint());
    toggle.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toggle));
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(toggle.width() / 2, 2));  // caption
    EXPECT_EQ(taps, 0);
    QTest::mouseClick(toggle.key(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(toggle.key()->active());
    // The key turns active only here, when the owner passes the new state together with its new
    // text.
    toggle.setInputs(QStringLiteral("SOFT"), QStringLiteral("ON"), true, kit::kLedAmber);
    EXPECT_TRUE(toggle.key()->active());
}

}  // namespace
}  // namespace velmora
