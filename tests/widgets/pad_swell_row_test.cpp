/*
 * Tests the row that sets two durations and a toggle in the pad panel. The static helpers for
 * stepping and for the text are checked by themselves, and then the row is clicked inside a real
 * panel. A click only proposes a complete set of values through the panel's swellsProposed signal;
 * labels, toggle and arrow states follow when the owner passes values back with setInputs.
 */
#include <QLabel>
#include <vector>

#include "widget_test_env.h"
#include "widgets/kit/mini_arrow_button.h"
#include "widgets/kit/ridi_push_button.h"
#include "widgets/kit/ridi_toggle_row.h"
#include "widgets/pad/pad_panel.h"
#include "widgets/pad/pad_swell_row.h"

namespace velmora {
namespace {

TEST(PadSwellRowSteps, QuarterSecondsUpToTwoThenWholeSecondsWithinTheRange) {
    const struct {
        double from;
        int direction;
        double to;
    } cases[] = {
        {0.35, +1, 0.5},  {0.5, -1, 0.35},  {0.35, -1, 0.35}, {0.6, -1, 0.5}, {1.75, +1, 2.0},
        {2.0, +1, 3.0},   {3.0, -1, 2.0},   {2.0, -1, 1.75},  {2.5, +1, 3.0}, {2.5, -1, 2.0},
        {19.0, +1, 20.0}, {20.0, +1, 20.0}, {50.0, -1, 19.0}, {0.0, +1, 0.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(PadSwellRow::stepped(c.from, c.direction), c.to)
            << c.from << " by " << c.direction;
}

TEST(PadSwellRowSteps, SecondsAreShownWithADecimalComma) {
    EXPECT_EQ(PadSwellRow::secondsText(0.35), QStringLiteral("0,35 s"));
    EXPECT_EQ(PadSwellRow::secondsText(1.5), QStringLiteral("1,5 s"));
    // Decimals are written only as far as needed, so whole seconds have no comma.
    EXPECT_EQ(PadSwellRow::secondsText(12.0), QStringLiteral("12 s"));
}

class PadSwellRowTest : public test::WidgetTest {};

// The row proposes; only what the owner sets back is shown. The arrows stop at the range's ends.
TEST_F(PadSwellRowTest, ArrowsAndTheToggleProposeAndTheOwnerDecides) {
    PadPanel panel(PadPanel::Inputs{});
    panel.resize(656, 500);
    showAndWait(panel);
    std::vector<PadSwellRow::Inputs> proposed;
    QObject::connect(&panel, &PadPanel::swellsProposed,
                     [&](const PadSwellRow::Inputs& swells) { proposed.push_back(swells); });
    PadSwellRow* row = panel.swellRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->valueLabel(true)->text(), QStringLiteral("0,35 s"));
    EXPECT_FALSE(row->arrow(true, -1)->isEnabled()) << "already at the floor";

    QTest::mouseClick(row->arrow(true, +1), Qt::LeftButton);
    QTest::mouseClick(row->arrow(false, +1), Qt::LeftButton);
    QTest::mouseClick(row->changeToggle()->key(), Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(proposed.size(), 3U);
    EXPECT_EQ(proposed[0], (PadSwellRow::Inputs{0.5, 0.35, false}));
    // Starts from the values that were set, not from the first proposal: the first field is 0.35
    // again, not 0.5.
    EXPECT_EQ(proposed[1], (PadSwellRow::Inputs{0.35, 0.5, false}));
    EXPECT_EQ(proposed[2], (PadSwellRow::Inputs{0.35, 0.35, true}));
    EXPECT_EQ(row->valueLabel(true)->text(), QStringLiteral("0,35 s")) << "nothing set back yet";

    PadPanel::Inputs inputs;
    inputs.swells = {12.0, 20.0, true};
    panel.setInputs(inputs);
    // The row fetched before setInputs is still the one in use, so the panel updates it in place.
    EXPECT_EQ(row->valueLabel(true)->text(), QStringLiteral("12 s"));
    EXPECT_EQ(row->valueLabel(false)->text(), QStringLiteral("20 s"));
    EXPECT_TRUE(row->changeToggle()->value());
    EXPECT_FALSE(row->arrow(false, +1)->isEnabled()) << "at the ceiling";
    panel.grab().save(QStringLiteral("/tmp/pad-swell-row.png"));
}

}  // namespace
}  // namespace velmora
