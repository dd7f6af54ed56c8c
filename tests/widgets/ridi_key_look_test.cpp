/*
 * Checks that the two-state keys change their drawn look only when their owner passes in a new
 * state, that this change is animated, and that settled looks are drawn once and then reused. One
 * parameterised fixture runs the same cases over both key classes: KeyKind supplies a factory and
 * a setter, so the cases themselves work on the DualLookWidget base. A last, separate test samples
 * pixels of the start/stop key in both states.
 */
#include <functional>
#include <memory>

#include "widget_test_env.h"
#include "widgets/kit/glow_effect.h"
#include "widgets/kit/ridi_push_button.h"
#include "widgets/kit/ridi_start_stop_button.h"

namespace velmora {
namespace {

// Both two-state keys: their look follows the owner's input only, never their own taps.
struct KeyKind {
    const char* name;
    std::function<std::unique_ptr<DualLookWidget>(bool on)> make;
    // Casts down to the class that the `make` of the same entry builds, so the two functions of an
    // entry must be changed together.
    std::function<void(DualLookWidget&, bool)> set;
    int transitionMs;
};

class RidiKeyLookTest : public test::WidgetTest, public ::testing::WithParamInterface<KeyKind> {
  protected:
    std::unique_ptr<DualLookWidget> build(bool on, std::function<void()> onTap = {}) {
        auto key = GetParam().make(on);
        // An empty std::function would throw when called, so the signal is connected only if the
        // test passed a callback.
        if (onTap) QObject::connect(key.get(), &DualLookWidget::tapped, std::move(onTap));
        // A key wider than 40 px keeps its own size; any other gets 200 x 42, which gives the
        // snapshots and the centre click a real area to work on.
        key->resize(key->width() > 40 ? key->size() : QSize(200, 42));
        key->move(0, 0);
        showAndWait(*key);
        return key;
    }

    // Animation frames come from the event loop, so on a loaded machine a transition can outlast
    // any fixed wait; what matters is that it ends, not how soon.
    static bool settles(DualLookWidget& key) {
        return QTest::qWaitFor([&key] { return !key.isTransitionRunning(); }, 5000);
    }
};

TEST_P(RidiKeyLookTest, TapReportsButTheLookChangesOnlyWithTheInput) {
    int taps = 0;
    // The callback holds `taps` by reference, which is why the counter is declared before the key.
    auto key = build(true, [&taps] { ++taps; });
    const QImage onLook = snapshot(*key);
    QTest::mouseClick(key.get(), Qt::LeftButton, {}, QPoint(key->width() / 2, key->height() / 2));
    // Twice the transition time: a look change wrongly started by the tap would be visible in the
    // next snapshot.
    QTest::qWait(GetParam().transitionMs * 2);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(snapshot(*key), onLook);

    GetParam().set(*key, false);
    EXPECT_TRUE(key->isTransitionRunning()) << "the change is animated, not a jump";
    ASSERT_TRUE(settles(*key));
    EXPECT_EQ(key->lookProgress(), 0.0);

    // A key built in the off state gives the reference picture, so the end of the animation must
    // match it pixel for pixel; both need the same size for that.
    auto freshOff = build(false);
    freshOff->resize(key->size());
    QTest::qWait(20);
    EXPECT_EQ(snapshot(*key), snapshot(*freshOff));
    EXPECT_NE(snapshot(*key), onLook);
}

TEST_P(RidiKeyLookTest, LooksAreRenderedOnceAndTransitionsReuseThem) {
    auto key = build(false);
    key->repaint();
    key->repaint();
    // Two forced repaints of an unchanged key share the one rendering of the off look.
    EXPECT_EQ(key->lookRenderCount(), 1);
    // Each settled look is painted before the next change, however few frames the load let through.
    GetParam().set(*key, true);
    ASSERT_TRUE(settles(*key));
    key->repaint();
    GetParam().set(*key, false);
    ASSERT_TRUE(settles(*key));
    key->repaint();
    // One rendering for off and one for on; the way back to off reuses the first.
    EXPECT_EQ(key->lookRenderCount(), 2);
    if (auto* glow = qobject_cast<GlowEffect*>(key->graphicsEffect())) {
        // Every layer blurred once, whatever the number of animation frames.
        EXPECT_LE(glow->glowRenderCount(), static_cast<int>(glow->layers().size()));
    }
}

// The name function supplies the suffix of each test's name, so the names must be unique and of a
// form gtest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Keys, RidiKeyLookTest,
    ::testing::Values(KeyKind{"StartStop",
                              [](bool on) -> std::unique_ptr<DualLookWidget> {
                                  return std::make_unique<RidiStartStopButton>(on);
                              },
                              [](DualLookWidget& w, bool on) {
                                  static_cast<RidiStartStopButton&>(w).setRunning(on);
                              },
                              RidiStartStopButton::kTransitionMs},
                      KeyKind{"Push",
                              [](bool on) -> std::unique_ptr<DualLookWidget> {
                                  return std::make_unique<RidiPushButton>(on);
                              },
                              [](DualLookWidget& w, bool on) {
                                  static_cast<RidiPushButton&>(w).setActive(on);
                              },
                              RidiPushButton::kTransitionMs}),
    [](const ::testing::TestParamInfo<KeyKind>& param) { return std::string(param.param.name); });

TEST(RidiStartStopButton, RunningLookIsRedWithALitLamp) {
    DisplayFonts::load();
    RidiStartStopButton stopped(false);
    RidiStartStopButton running(true);
    for (auto* key : {&stopped, &running}) {
        key->resize(276, 42);
        key->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(key));
    }
    const QImage stoppedImage = stopped.grab().toImage();
    const QImage runningImage = running.grab().toImage();
    const QColor stoppedFace = stoppedImage.pixelColor(6, 21);
    const QColor runningFace = runningImage.pixelColor(6, 21);
    // Nearly equal red and blue mean a face without a red tint; (6, 21) is near the left edge at
    // half of the 42 px height.
    EXPECT_LT(std::abs(stoppedFace.red() - stoppedFace.blue()), 10);
    EXPECT_GT(runningFace.red(), 100);
    EXPECT_LT(runningFace.green(), 40);
    // Only the running key has a bright red lamp on its centre line.
    const auto hasLitLamp = [](const QImage& image) {
        // Scans the middle row from left to right, so the check does not depend on where along the
        // key the lamp sits.
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, image.height() / 2);
            if (c.red() > 220 && c.green() < 90) return true;
        }
        return false;
    };
    EXPECT_TRUE(hasLitLamp(runningImage));
    EXPECT_FALSE(hasLitLamp(stoppedImage));
}

}  // namespace
}  // namespace velmora
