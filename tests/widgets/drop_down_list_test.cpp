/*
 * Opens each of four drop-down lists made by the program's widgets and checks where the popup
 * lands against its box. Every maker returns the widget to place together with the combo box that
 * opens, so one loop can run them all, first near the top of the screen and then at its foot. The
 * makers must leave the last entry current: a popup laid out to put the current entry over the box
 * would then reach upwards over it, which is what the test has to tell apart from a hanging list.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QScreen>
#include <functional>

#include "widget_test_env.h"
#include "widgets/dialogs/dialog_fields.h"
#include "widgets/dialogs/midi_out_rows.h"
#include "widgets/kit/well_selector.h"
#include "widgets/mixer/device_selector.h"

namespace velmora {
namespace {

// A widget holding one of the program's drop-down lists, its current entry the last one.
struct Made {
    // Placed and sized by the test; the same object as the list when the widget is itself a combo
    // box. The parent given to the maker owns it.
    QWidget* holder;
    QComboBox* list;
};

Made wellSelector(QWidget* parent) {
    QStringList entries;
    for (int i = 1; i <= 8; ++i) entries << QStringLiteral("Timbre %1").arg(i);
    auto* selector = new WellSelector(entries, entries.last(), parent);
    return {selector, selector};
}

Made deviceSelector(QWidget* parent) {
    std::vector<PlaybackDevice> devices;
    for (int id = 1; id <= 5; ++id) devices.push_back({id, "Interface " + std::to_string(id)});
    auto* selector = new DeviceSelector(devices, devices.back(), parent);
    return {selector, selector->list()};
}

Made dialogListOf(QWidget* parent) {
    QComboBox* list = dialogList(parent);
    list->addItems({QStringLiteral("Desligado"), QStringLiteral("Todas as portas"),
                    QStringLiteral("Teclado"), QStringLiteral("Pedaleira")});
    list->setCurrentIndex(list->count() - 1);
    return {list, list};
}

Made midiOutChannel(QWidget* parent) {
    MidiOutMessage message;
    // The highest MIDI channel, so that the channel list stands on its last entry, which the test
    // asserts before it opens anything.
    message.channel = 16;
    auto* rows = new MidiOutRows({message}, parent);
    return {rows, rows->row(0).channel};
}

// The popup is a window apart from the box's, so the two can only be compared in screen
// coordinates; geometry() would give the box relative to its parent.
QRect globalRect(const QWidget* widget) {
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

// The same entry must lie under the same spot whichever entry is current: every list opens as a
// list hanging from its box, left-aligned with it; a box at the foot of the screen opens upwards.
TEST(DropDownList, OpensBelowItsBoxOrAboveAtTheScreenFoot) {
    const struct {
        const char* what;
        std::function<Made(QWidget*)> make;
    } kinds[] = {
        {"well selector", wellSelector},
        {"output device", deviceSelector},
        {"dialog list", dialogListOf},
        {"song's MIDI channel", midiOutChannel},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& kind : kinds) {
        for (const bool atTheFoot : {false, true}) {
            SCOPED_TRACE(std::string(kind.what) + (atTheFoot ? " at the foot" : " at the top"));
            QWidget window;
            // Filling the available screen makes the window's foot the screen's foot too.
            window.setGeometry(screen);
            const Made made = kind.make(&window);
            const int height = made.holder->sizeHint().height();
            // Only 4 pixels stay free under the box at the foot: in a window 1000 high, a box 30
            // high starts at 966, and no list fits below it.
            made.holder->setGeometry(40, atTheFoot ? window.height() - height - 4 : 40, 260,
                                     height);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            ASSERT_EQ(made.list->currentIndex(), made.list->count() - 1);

            made.list->showPopup();
            // The view sits inside the popup, so its window() is the popup itself and not the
            // test's window.
            QWidget* popup = made.list->view()->window();
            ASSERT_TRUE(popup->isVisible());
            const QRect box = globalRect(made.list);
            const QRect opened = globalRect(popup);
            EXPECT_EQ(opened.left(), box.left());
            if (atTheFoot) {
                EXPECT_LE(opened.bottom(), box.top());
            } else {
                // QRect::bottom() is the last row inside: a box at 40 and 30 high ends at 69, so
                // the popup may start at 68 and overlap the box's edge, but no higher.
                EXPECT_GE(opened.top(), box.bottom() - 1);
            }
            EXPECT_LE(opened.bottom(), screen.bottom());
            // The current entry is in the opened list's view, selected.
            QAbstractItemView* view = made.list->view();
            const QModelIndex current = view->model()->index(made.list->currentIndex(), 0);
            EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(current)));
            EXPECT_TRUE(view->selectionModel()->isSelected(current));
            made.list->hidePopup();
        }
    }
}

}  // namespace
}  // namespace velmora
