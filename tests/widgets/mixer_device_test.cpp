/*
 * Checks the list for choosing a playback device: which entry is selected and coloured, what a
 * pick reports, and how long names and the mouse wheel are handled. The fixture shows a selector
 * of fixed width and collects the devices it reports. A pick only asks; the selection moves when
 * the owner calls setDevices() with the new current device.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>
#include <QWheelEvent>

#include "widgets/mixer/device_selector.h"

namespace velmora {
namespace {

const QColor kGreen = QColor::fromRgba(0xFF22DD44);
const QColor kPlain = QColor::fromRgba(0xFFE8DDD0);

// The default device is the second one, so the tests can tell "first" from "default".
std::vector<PlaybackDevice> twoDevices() {
    return {{4, "Built-in Output", false}, {7, "USB Interface", true}};
}

struct DeviceSelectorFixture {
    explicit DeviceSelectorFixture(std::vector<PlaybackDevice> devices,
                                   std::optional<PlaybackDevice> current = std::nullopt)
        : selector(std::move(devices), std::move(current)) {
        QObject::connect(&selector, &DeviceSelector::deviceChosen,
                         [this](const PlaybackDevice& device) { reported.push_back(device); });
        selector.resize(250, selector.sizeHint().height());
        selector.show();
    }
    QComboBox* list() { return selector.list(); }
    QColor shownColour() { return list()->palette().color(QPalette::ButtonText); }
    // Picks by a real click on the open list. The popup must be shown first so that the view has
    // laid out its rows, and the click goes to the viewport because visualRect() uses its
    // coordinates.
    void pick(int row) {
        list()->showPopup();
        QAbstractItemView* view = list()->view();
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    // Declared before the selector, so it is destroyed after it and is still there for any late
    // report.
    std::vector<PlaybackDevice> reported;
    DeviceSelector selector;
};

TEST(MixerDevice, ChosenEntryFollowsTheCurrentDeviceOrTheFirst) {
    DeviceSelectorFixture none(twoDevices());
    ASSERT_EQ(none.list()->count(), 2);
    // With no current device the first row is chosen, even though the second is the default.
    EXPECT_EQ(none.list()->currentIndex(), 0);
    EXPECT_EQ(none.list()->currentText(), "Built-in Output");
    EXPECT_EQ(none.shownColour(), kPlain);

    DeviceSelectorFixture second(twoDevices(), PlaybackDevice{7, "USB Interface", true});
    EXPECT_EQ(second.list()->currentIndex(), 1);
    EXPECT_EQ(second.shownColour(), kGreen);

    // The default device is green in the list whether or not it is the chosen one.
    for (auto* fixture : {&none, &second}) {
        EXPECT_EQ(fixture->list()->itemData(0, Qt::ForegroundRole).value<QColor>(), kPlain);
        EXPECT_EQ(fixture->list()->itemData(1, Qt::ForegroundRole).value<QColor>(), kGreen);
    }
}

// Rows 1 and 2 share id 5. Clicking row 2, "Phones B", reports "Phones A", because the device is
// looked up by id and the first match wins.
TEST(MixerDevice, PickingReportsTheFirstDeviceWithThatId) {
    DeviceSelectorFixture fixture(
        {{2, "Speakers", true}, {5, "Phones A", false}, {5, "Phones B", false}});
    fixture.pick(2);
    ASSERT_EQ(fixture.reported.size(), 1u);
    EXPECT_EQ(fixture.reported[0], (PlaybackDevice{5, "Phones A", false}));
    // Until the owner rebuilds with the new device, the list shows the one it was given.
    EXPECT_EQ(fixture.list()->currentIndex(), 0);

    fixture.selector.setDevices({{2, "Speakers", true}, {5, "Phones A", false}},
                                PlaybackDevice{5, "Phones A", false});
    EXPECT_EQ(fixture.list()->currentIndex(), 1);
    EXPECT_EQ(fixture.list()->count(), 2);
}

TEST(MixerDevice, LongNamesAreCutAndTheWheelChangesNothing) {
    const QString longName = QStringLiteral(
        "Very Long Multichannel Audio Interface With A Name Nobody Reads To The End");
    DeviceSelectorFixture fixture({{1, longName.toStdString(), false}, {2, "Short", true}});
    EXPECT_LE(fixture.list()->width(), 250);
    const QString shown = fixture.list()->itemText(0);
    // The shortened text ends in a single ellipsis character, not three dots; the full name
    // remains available as the tooltip.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(fixture.list()->itemData(0, Qt::ToolTipRole).toString(), longName);
    EXPECT_EQ(fixture.list()->itemText(1), "Short");

    // One notch down, which would normally move a combo box from row 0 to row 1. Here it must
    // neither move the selection nor report a device.
    QWheelEvent wheel(QPointF(10, 10), fixture.list()->mapToGlobal(QPointF(10, 10)), {},
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(fixture.list(), &wheel);
    EXPECT_EQ(fixture.list()->currentIndex(), 0);
    EXPECT_TRUE(fixture.reported.empty());
}

}  // namespace
}  // namespace velmora
