/*
 * Operates the mixer panel's faders, filter knob, soft switch, channel selectors and device list,
 * and compares each proposed configuration with the one it started from. The fixture's build()
 * collects the reports and can feed each one back through setInputs(). Without that feedback, each
 * control is checked against the same starting configuration; with it, a drag has to survive the
 * panel being rebuilt between steps. Comparing whole configurations reveals a control that changes
 * a field not its own.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMouseEvent>
#include <QTest>

#include "support/session/unusual_config.h"
#include "widgets/kit/ridi_knob.h"
#include "widgets/kit/ridi_push_button.h"
#include "widgets/kit/ridi_toggle_small.h"
#include "widgets/kit/vertical_fader.h"
#include "widgets/mixer/channel_routing_section.h"
#include "widgets/mixer/channel_selector.h"
#include "widgets/mixer/channel_strip.h"
#include "widgets/mixer/device_selector.h"
#include "widgets/mixer/filter_section.h"
#include "widgets/mixer/mixer_panel.h"

namespace velmora {
namespace {

using test::unusualConfig;

// Sends one mouse event and returns once it has been handled. held is the button state after the
// event, so a release passes NoButton; a move names no button of its own, as Qt expects.
void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A panel in a mixer-sized frame whose reports are collected; optionally rebuilt with each
// report, as the home screen does.
class MixerPanelTest : public ::testing::Test {
  protected:
    // The flag is captured by value because the handler outlives this call.
    void build(const AppConfig& config, bool rebuildOnReport = false,
               std::vector<PlaybackDevice> devices = {}) {
        MixerPanelInputs in;
        in.config = config;
        in.devices = std::move(devices);
        panel = std::make_unique<MixerPanel>(in);
        QObject::connect(panel.get(), &MixerPanel::configProposed,
                         [this, rebuildOnReport](const AppConfig& changed) {
                             reports.push_back(changed);
                             if (!rebuildOnReport) return;
                             // Starts from a copy of the current inputs, so the device list
                             // survives a change of configuration.
                             MixerPanelInputs next = panel->inputs();
                             next.config = changed;
                             panel->setInputs(next);
                         });
        QObject::connect(panel.get(), &MixerPanel::deviceChosen,
                         [this](const PlaybackDevice& device) { devicesPicked.push_back(device); });
        panel->resize(246, 520);
        panel->show();
    }

    std::unique_ptr<MixerPanel> panel;
    std::vector<AppConfig> reports;
    std::vector<PlaybackDevice> devicesPicked;
};

// The configuration is not fed back, so each position is judged against the same start. Rounding
// to even would turn 0.5 into 0, but here it must become 1.
TEST_F(MixerPanelTest, FaderPositionsRoundHalfAwayFromZero) {
    const AppConfig given = unusualConfig();
    build(given);
    const struct {
        double position;
        std::int64_t volume;
    } cases[] = {{69.5, 70}, {69.4, 69},  {0.0, 0},  {100.0, 100},
                 {0.5, 1},   {99.5, 100}, {12.2, 12}};  // rounds to the value shown: still a report
    ChannelStrip* strips[] = {panel->metStrip(), panel->padStrip(), panel->masterStrip()};
    // Pointers to members in the same order as the strips, so index s pairs a strip with the field
    // it may change.
    std::int64_t AppConfig::*fields[] = {&AppConfig::metVol, &AppConfig::padVol,
                                         &AppConfig::masterVol};
    for (std::size_t s = 0; s < 3; ++s) {
        for (const auto& c : cases) {
            reports.clear();
            strips[s]->fader()->moveTo(c.position);
            ASSERT_EQ(reports.size(), 1u) << c.position;
            AppConfig expected = given;
            expected.*fields[s] = c.volume;
            EXPECT_EQ(reports[0], expected) << "strip " << s << " at " << c.position;
        }
    }
}

// Widget y grows downwards while volume grows upwards: the bottom pixel gives 0, the middle about
// 50 and the top 100. The panel is rebuilt during the drag, so the fader must keep its grip
// through setInputs().
TEST_F(MixerPanelTest, FaderRunsFromZeroAtTheBottomAndFollowsEveryDragStep) {
    build(unusualConfig(), true);
    VerticalFader* fader = panel->padStrip()->fader();
    const qreal x = fader->width() / 2.0;
    sendMouse(fader, QEvent::MouseButtonPress, QPointF(x, fader->height() - 1.0), Qt::LeftButton);
    sendMouse(fader, QEvent::MouseMove, QPointF(x, fader->height() / 2.0), Qt::LeftButton);
    sendMouse(fader, QEvent::MouseMove, QPointF(x, 0.0), Qt::LeftButton);
    sendMouse(fader, QEvent::MouseButtonRelease, QPointF(x, 0.0), Qt::NoButton);
    // With the button up this move must be ignored; otherwise a fourth volume would appear.
    sendMouse(fader, QEvent::MouseMove, QPointF(x, fader->height() / 2.0), Qt::NoButton);

    std::vector<std::int64_t> volumes;
    for (const AppConfig& report : reports) volumes.push_back(report.padVol);
    ASSERT_EQ(volumes.size(), 3u) << "a move after the release was reported";
    EXPECT_EQ(volumes[0], 0);
    // The middle may be off by one, as the pixel position does not have to fall exactly on 50.
    EXPECT_NEAR(static_cast<double>(volumes[1]), 50.0, 1.0);
    EXPECT_EQ(volumes[2], 100);
    // Rebuilt after each step: the strip shows the last report.
    EXPECT_EQ(panel->padStrip()->valueText(), "100");
    EXPECT_DOUBLE_EQ(panel->padStrip()->fader()->position(), 100.0);
    // Uses the pointer taken before the drag, so the rebuilds must keep the same fader widget. The
    // cap must lie in the top quarter.
    EXPECT_LT(fader->capCentre().y(), fader->height() / 4.0);
}

TEST_F(MixerPanelTest, EveryControlReportsExactlyItsOwnField) {
    const AppConfig given = unusualConfig();
    build(given);
    // Builds an expected report from the starting configuration plus one change.
    const auto expect = [&](auto change) {
        AppConfig expected = given;
        change(expected);
        return expected;
    };

    RidiKnob* knob = panel->filterSection()->knob();
    const QPointF face = QRectF(knob->faceRect()).center();
    sendMouse(knob, QEvent::MouseButtonPress, face, Qt::LeftButton);
    // Dragging 50 pixels up must give one report, and the release that follows adds none.
    sendMouse(knob, QEvent::MouseMove, face - QPointF(0, 50), Qt::LeftButton);
    sendMouse(knob, QEvent::MouseButtonRelease, face - QPointF(0, 50), Qt::NoButton);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NEAR(reports[0].lowCut, 0.7, 1e-9);
    // The knob's result is a computed fraction, checked with a tolerance; putting the old value
    // back lets the remaining fields be compared exactly.
    reports[0].lowCut = given.lowCut;  // the rest must be untouched
    EXPECT_EQ(reports[0], given);

    reports.clear();
    QTest::mouseClick(panel->filterSection()->softSwitch()->key(), Qt::LeftButton);
    ChannelSelector* met = panel->routingSection()->metSelector();
    // The click is aimed at the middle of one segment, as a selector holds several choices in one
    // widget.
    QTest::mouseClick(met, Qt::LeftButton, {}, met->segmentRect(OutputChannel::ch1).center());
    ChannelSelector* pad = panel->routingSection()->padSelector();
    QTest::mouseClick(pad, Qt::LeftButton, {}, pad->segmentRect(OutputChannel::both).center());
    ASSERT_EQ(reports.size(), 3u);
    // The starting configuration has the soft pad on, so the click proposes off. The later reports
    // do not include this change, since nothing was fed back.
    EXPECT_EQ(reports[0], expect([](AppConfig& c) { c.softPad = false; }));
    EXPECT_EQ(reports[1], expect([](AppConfig& c) { c.metChannel = OutputChannel::ch1; }));
    // Choosing the segment already selected still sends a report, equal to the starting
    // configuration.
    EXPECT_EQ(reports[2], given);  // "L+R" while already on both
}

// The lamp lights when the soft pad is on or the low cut is above a small threshold: 0.01 leaves
// it dark, 0.02 lights it. With the soft pad on, it is lit even at 0.0.
TEST_F(MixerPanelTest, FilterLedAndSoftSwitchFollowTheConfiguration) {
    build(AppConfig{});
    const struct {
        double lowCut;
        bool softPad;
        bool lit;
    } cases[] = {{0.0, false, false}, {0.01, false, false}, {0.02, false, true},
                 {0.0, true, true},   {0.01, true, true},   {1.0, false, true}};
    for (const auto& c : cases) {
        MixerPanelInputs in = panel->inputs();
        in.config.lowCut = c.lowCut;
        in.config.softPad = c.softPad;
        panel->setInputs(in);
        FilterSection* filter = panel->filterSection();
        EXPECT_EQ(filter->ledLit(), c.lit) << c.lowCut << (c.softPad ? " soft" : "");
        EXPECT_EQ(filter->softSwitch()->stateText(), c.softPad ? "ON" : "OFF");
        EXPECT_EQ(filter->softSwitch()->value(), c.softPad);

        reports.clear();
        QTest::mouseClick(filter->softSwitch()->key(), Qt::LeftButton);
        ASSERT_EQ(reports.size(), 1u);
        // The click asks for the opposite of the state shown. Since nothing is fed back, the next
        // round's state comes from its own setInputs() call.
        EXPECT_EQ(reports[0].softPad, !c.softPad);
    }
}

// The selector exists only while there are devices to choose from: null at first, present once two
// arrive, and null again when the list is emptied. It must be fetched again after each
// setInputs(), as a kept pointer could outlive it.
TEST_F(MixerPanelTest, DeviceSectionOnlyWithDevices) {
    build(AppConfig{});
    EXPECT_EQ(panel->deviceSelector(), nullptr);

    MixerPanelInputs in = panel->inputs();
    in.devices = {{4, "Built-in Output", false}, {7, "USB Interface", true}};
    panel->setInputs(in);
    ASSERT_NE(panel->deviceSelector(), nullptr);
    EXPECT_TRUE(panel->deviceSelector()->isVisible());
    // No current device was given, so the first row is chosen although the second is the default.
    EXPECT_EQ(panel->deviceSelector()->list()->currentIndex(), 0);
    // Calling the signal stands in for a user's pick of row 1, which must reach the panel's own
    // signal as device 7.
    panel->deviceSelector()->list()->activated(1);
    ASSERT_EQ(devicesPicked.size(), 1u);
    EXPECT_EQ(devicesPicked[0].id, 7);

    in.devices.clear();
    panel->setInputs(in);
    EXPECT_EQ(panel->deviceSelector(), nullptr);
}

}  // namespace
}  // namespace velmora
