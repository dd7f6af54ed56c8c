/*
 * Drives the knob with synthetic mouse events and direct calls to check how drags become values,
 * how the percentage text is rounded, where the value arc is drawn and when the face is redrawn.
 * The fixture collects what `turned` reports, and its drag helper can play an owner that writes
 * the report back after each move. That choice matters because the knob reports a new value but
 * keeps its old one until the owner sets it.
 */
#include <QPainter>
#include <vector>

#include "widget_test_env.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/ridi_knob.h"

namespace velmora {
namespace {

class RidiKnobTest : public test::WidgetTest {
  protected:
    // Declared before the knob, so it is destroyed after it and outlives the connection that
    // writes to it.
    std::vector<double> reported;
    RidiKnob knob{QStringLiteral("LO CUT"), 0.5, kit::kAccentRed};

    void SetUp() override {
        QObject::connect(&knob, &RidiKnob::turned, [this](double v) { reported.push_back(v); });
        knob.resize(knob.sizeHint());
        showAndWait(knob);
    }

    // One press, then one mouse move per entry of `dys` (each relative to the last position).
    void drag(const std::vector<int>& dys, bool ownerRebuilds, int dx = 0) {
        // The press must land on the face, because a press on the caption starts no drag.
        QPoint at = knob.faceRect().center();
        QTest::mousePress(&knob, Qt::LeftButton, {}, at);
        for (const int dy : dys) {
            at += QPoint(dx, dy);
            QTest::mouseMove(&knob, at);
            // back() is undefined on an empty vector, so nothing is written back until a first
            // report exists.
            if (ownerRebuilds && !reported.empty()) knob.setValue(reported.back());
        }
        QTest::mouseRelease(&knob, Qt::LeftButton, {}, at);
    }
};

TEST_F(RidiKnobTest, VerticalDragSweepsTheRangeOverOneHundredPixelsAndClamps) {
    struct Case {
        double start;
        std::vector<int> dys;
        std::vector<double> expected;
    };
    // 100 px cover the whole range and up is positive: 0.2 with 50 px up gives 0.2 + 0.5 = 0.7. In
    // the last row each step starts from the value written back: 0.5 + 0.1 = 0.6, then 0.7, then 5
    // px down gives 0.65.
    const std::vector<Case> cases = {
        {0.2, {-50}, {0.7}},  // 50 px up in one update
        {0.5, {25}, {0.25}},  // down lowers the value
        {0.0, {30}, {0.0}},   // clamped at 0, still reported
        {1.0, {-20}, {1.0}},  // clamped at 1, still reported
        {0.9, {-30, -10}, {1.0, 1.0}},
        {0.5, {-10, -10, 5}, {0.6, 0.7, 0.65}},
    };
    for (const Case& c : cases) {
        reported.clear();
        knob.setValue(c.start);
        drag(c.dys, true);
        // Stops the test on a differing count, since the loop below indexes `expected` by the
        // number of reports.
        ASSERT_EQ(reported.size(), c.expected.size()) << "start " << c.start;
        for (std::size_t i = 0; i < reported.size(); ++i) {
            EXPECT_NEAR(reported[i], c.expected[i], 1e-9) << "start " << c.start << " update " << i;
        }
    }
}

TEST_F(RidiKnobTest, EachUpdateStartsFromTheValueTheOwnerSet) {
    knob.setValue(0.5);
    // Without the write-back both moves start from 0.5; a knob that added up its own moves would
    // report 0.7 the second time.
    drag({-10, -10}, false);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_NEAR(reported[0], 0.6, 1e-9);
    EXPECT_NEAR(reported[1], 0.6, 1e-9);  // not rebuilt: still 0.5 + 10 px
    EXPECT_DOUBLE_EQ(knob.value(), 0.5);
}

TEST_F(RidiKnobTest, TapsSidewaysDragsAndTheWheelDoNothing) {
    QTest::mouseClick(&knob, Qt::LeftButton, {}, knob.faceRect().center());
    // The vertical steps of 1 px would be worth 0.01 each, so a drag that took them into account
    // would show up in `reported`.
    drag({0, 1, 0, -1}, false, 20);  // mostly horizontal
    // An angle delta of 120 is one notch of an ordinary mouse wheel.
    QWheelEvent wheel(QPointF(knob.faceRect().center()),
                      knob.mapToGlobal(QPointF(knob.faceRect().center())), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&knob, &wheel);
    EXPECT_TRUE(reported.empty());
    EXPECT_DOUBLE_EQ(knob.value(), 0.5);
}

TEST_F(RidiKnobTest, DragStartedOnTheCaptionIsIgnored) {
    QTest::mousePress(&knob, Qt::LeftButton, {}, QPoint(knob.width() / 2, 2));
    // From y 2 to y -40 is 42 px up, which would raise the value by 0.42 had the press started a
    // drag.
    QTest::mouseMove(&knob, QPoint(knob.width() / 2, -40));
    QTest::mouseRelease(&knob, Qt::LeftButton, {}, QPoint(knob.width() / 2, -40));
    EXPECT_TRUE(reported.empty());
}

TEST(RidiKnobReadout, NearestWholePercentHalvesAwayFromZero) {
    // 0.125 is exact in binary, so 12.5 percent is a true tie: rounding away from zero gives 13,
    // where rounding to even would give 12.
    const std::vector<std::pair<double, const char*>> cases = {
        {0.125, "13"}, {0.004, "0"}, {0.01, "1"}, {0.011, "1"},
        {0.35, "35"},  {0.0, "0"},   {1.0, "100"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(RidiKnob::readoutText(value), QString::fromLatin1(text)) << value;
    }
}

// Paints a face without a widget, filling a 44 x 44 image, so its centre is at (22, 22) and the
// sample points below count from there.
QImage renderFace(double value) {
    QImage image(44, 44, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    RidiKnobPainter face(value, kit::kAccentRed);
    QPainter painter(&image);
    face.paint(painter, QRectF(0, 0, 44, 44));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(RidiKnobPainter, ValueArcOnlyAboveOnePercent) {
    // The arc starts at the lower left of the track, 135 degrees clockwise from +x.
    const QPoint arcStart(9, 35);
    // (9, 35) is 13 px left of and 13 px below the centre, about 18 px out on the track. The pair
    // 0.01 and 0.011 pins the limit as exclusive: at exactly one percent no arc is drawn.
    const QColor atThreshold = renderFace(0.01).pixelColor(arcStart);
    const QColor justAbove = renderFace(0.011).pixelColor(arcStart);
    EXPECT_LT(atThreshold.red() - atThreshold.green(), 10) << "grey track only";
    EXPECT_GT(justAbove.red() - justAbove.green(), 60) << "red value arc";
    // Halfway the arc reaches the top; at a quarter it does not.
    const QPoint top(22, 4);
    EXPECT_GT(renderFace(0.5).pixelColor(top).red(), 120);
    EXPECT_LT(renderFace(0.25).pixelColor(top).red(), 80);
}

TEST_F(RidiKnobTest, FaceIsRedrawnOnlyWhenItsInputsChange) {
    knob.repaint();
    // Showing the widget may already have painted the face, so later counts are compared with this
    // one and not with a fixed number.
    const int before = knob.facePainter().renderCount();
    EXPECT_GE(before, 1);
    // Setting the value it already has, or the same three inputs again, must leave the cached face
    // in use even though the widget repaints.
    knob.setValue(0.5);
    knob.repaint();
    knob.setInputs(QStringLiteral("LO CUT"), 0.5, kit::kAccentRed);
    knob.repaint();
    EXPECT_EQ(knob.facePainter().renderCount(), before);
    knob.setValue(0.6);
    knob.repaint();
    EXPECT_EQ(knob.facePainter().renderCount(), before + 1);
}

}  // namespace
}  // namespace velmora
