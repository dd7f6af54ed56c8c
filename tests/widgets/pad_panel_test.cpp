/*
 * Checks the pad panel as a view of its Inputs: taps, folder picks and download requests leave as
 * signals, and the lit pad, readout, selector and warning change only when setInputs is called
 * again. The fixture builds and shows a panel, records tapped ids and picked folders, and reads
 * back which pads are lit. Further tests sample painted colours, measure the grid and the warning
 * line at several sizes, and make sure that clicks do not take the keyboard focus from the
 * surrounding window.
 */
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <optional>
#include <string>
#include <vector>

#include "widget_test_env.h"
#include "widgets/kit/equipment_module.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/ridi_action_button.h"
#include "widgets/kit/well_selector.h"
#include "widgets/pad/pad_grid.h"
#include "widgets/pad/pad_key_readout.h"
#include "widgets/pad/pad_panel.h"
#include "widgets/pad/ridi_pad.h"

namespace velmora {
namespace {

// Twelve keys; one id differs from its chord name so the readout must show `cifra`.
std::vector<Note> twelveNotes() {
    // The order matters: a note's position in this list is the pad index used throughout the
    // tests, for example 4 for E and 9 for A.
    const char* names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    std::vector<Note> notes;
    for (const char* name : names) notes.push_back(Note{name, name, {std::string(name) + ".mp3"}});
    // Pad 1 now has the id "Db" and the chord name "C#", so a mix-up of the two fields becomes
    // visible.
    notes[1].id = "Db";
    return notes;
}

class PadPanelTest : public test::WidgetTest {
  protected:
    // Both lists grow for as long as the test runs; build() does not clear them.
    std::vector<std::string> tappedIds;
    std::vector<std::string> pickedFolders;
    std::unique_ptr<PadPanel> panel;

    // Replaces any earlier panel, which is destroyed together with its connections, so a test that
    // calls this in a loop must connect its own signals again each time. The recording slots are
    // connected before the panel is shown.
    void build(PadPanel::Inputs inputs, QSize size = {656, 500}) {
        panel = std::make_unique<PadPanel>(std::move(inputs));
        QObject::connect(panel.get(), &PadPanel::padFolderChosen,
                         [this](const std::string& folder) { pickedFolders.push_back(folder); });
        QObject::connect(panel.get(), &PadPanel::noteTapped,
                         [this](const Note& note) { tappedIds.push_back(note.id); });
        panel->resize(size);
        showAndWait(*panel);
    }

    // The values are positional: notes, folders, the selected folder (none), the id of the
    // sounding note, and the flag for missing sounds.
    static PadPanel::Inputs inputs(std::optional<std::string> active = std::nullopt) {
        return {twelveNotes(),
                {"Pad #0 Default", "Pad #1 Airy High"},
                std::nullopt,
                std::move(active),
                false};
    }

    // Returns the indexes of the active pads in the order of pads(); an empty list means that
    // nothing is lit.
    std::vector<int> litPads() const {
        std::vector<int> lit;
        for (const RidiPad* pad : panel->pads()) {
            if (pad->active()) lit.push_back(pad->index());
        }
        return lit;
    }
};

TEST_F(PadPanelTest, LightsTheSoundingKeyAndShowsItsChordName) {
    struct Case {
        std::optional<std::string> active;
        std::vector<int> lit;
        const char* readout;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {}, "--"},
        {"D", {2}, "D"},
        {"Db", {1}, "C#"},  // id and chord name differ
        {"X", {}, "--"},    // not in the catalogue
    };
    // One panel goes through all cases, so each setInputs also has to undo the one before: after
    // "Db" lights pad 1, the unknown id "X" must leave no pad lit and the readout at "--".
    build(inputs());
    // The pointers are kept so that the comparison after the loop can tell updated pads from
    // recreated ones.
    const std::vector<RidiPad*> original = panel->pads();
    for (const Case& c : cases) {
        panel->setInputs(inputs(c.active));
        EXPECT_EQ(litPads(), c.lit) << c.active.value_or("none");
        EXPECT_EQ(panel->keyReadout()->text(), QString::fromLatin1(c.readout));
    }
    EXPECT_EQ(panel->pads(), original) << "same keys: pads are updated, not recreated";
    ASSERT_EQ(panel->pads().size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(panel->pads()[i]->label(), QString::fromStdString(twelveNotes()[i].cifra));
    }
}

TEST_F(PadPanelTest, TapsAskTheOwnerAndTheLightWaitsForTheRebuild) {
    build(inputs("E"));
    QTest::mouseClick(panel->pads()[4], Qt::LeftButton, {}, QPoint(1, 1));  // the lit pad, corner
    QTest::mouseClick(panel->pads()[9], Qt::LeftButton, {}, panel->pads()[9]->rect().center());
    EXPECT_EQ(tappedIds, (std::vector<std::string>{"E", "A"}));
    // Two taps have been reported, yet pad 4 stays lit; the light moves to pad 9 only with the
    // setInputs below.
    EXPECT_EQ(litPads(), std::vector<int>{4});
    panel->setInputs(inputs("A"));
    EXPECT_EQ(litPads(), std::vector<int>{9});
}

TEST_F(PadPanelTest, ActivePadTakesTheColourOfItsPositionWithADarkerFoot) {
    auto keys = inputs("k12");
    // A thirteenth key, at position 12, also makes a fourth row in the four-column grid; the panel
    // is built taller here than the default.
    keys.notes.push_back(Note{"k12", "X", {}});
    build(keys, {656, 700});
    // Waits for twice the transition time, so the colours are sampled after the change to the
    // active look and not in the middle of it.
    QTest::qWait(RidiPad::kTransitionMs * 2);
    RidiPad* pad = panel->pads()[12];
    const QImage look = pad->grab().toImage();
    // Both samples sit three pixels inside the edge, on the vertical centre line of the pad.
    const QColor top = look.pixelColor(pad->width() / 2, 3);
    const QColor foot = look.pixelColor(pad->width() / 2, pad->height() - 3);
    const QColor first = QColor::fromRgba(kit::kAccentRed);  // position 12 wraps to position 0
    EXPECT_NEAR(top.red(), first.red(), 8);
    EXPECT_NEAR(top.green(), first.green(), 8);
    EXPECT_NEAR(top.blue(), first.blue(), 8);
    // The foot has about 60 % of the red at the top: a red of 200 would have to give 120, give or
    // take 10.
    EXPECT_NEAR(foot.red(), first.red() * 0.6, 10);
    const QColor idle = panel->pads()[0]->grab().toImage().pixelColor(pad->width() / 2, 3);
    EXPECT_LT(std::abs(idle.red() - idle.blue()), 8) << "idle pads are grey";
}

TEST_F(PadPanelTest, FourColumnGridWithSixPixelGapsAndWidePads) {
    build(inputs(), {656, 600});
    const auto& pads = panel->pads();
    const QRect first = pads[0]->geometry();
    const QRect second = pads[1]->geometry();
    const QRect below = pads[4]->geometry();
    // QRect::right() and bottom() lie inside the rectangle, hence the extra -1: with a right edge
    // at 99 and the next pad starting at 106, the gap is 6.
    EXPECT_NEAR(second.left() - first.right() - 1, PadGrid::kGap, 1);
    EXPECT_NEAR(below.top() - first.bottom() - 1, PadGrid::kGap, 1);
    EXPECT_NEAR(first.width() / static_cast<double>(first.height()), PadGrid::kAspect, 0.02);
    EXPECT_EQ(pads[4]->geometry().left(), first.left()) << "the fifth pad starts row two";
    // The four columns fill the grid's width (less its glow margin).
    EXPECT_NEAR(pads[3]->geometry().right() + 1 + PadGrid::kMargin,
                pads[3]->parentWidget()->width(), 1);
    EXPECT_FALSE(panel->padScroller()->verticalScrollBar()->isVisible());
}

TEST_F(PadPanelTest, RowsThatDoNotFitScrollVertically) {
    // The same width as in the grid test but only 260 high, so three rows of pads no longer fit
    // and the scroll bar needs a range above zero.
    build(inputs(), {656, 260});
    QScrollBar* bar = panel->padScroller()->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
}

TEST_F(PadPanelTest, FolderSelectorShowsTheConfiguredOrFirstFolderAndReportsPicks) {
    build(inputs());
    WellSelector* selector = panel->folderSelector();
    ASSERT_NE(selector, nullptr);
    // No folder is selected in these inputs, so the first entry stands in.
    EXPECT_EQ(selector->shownText(), QStringLiteral("Pad #0 Default"));
    EXPECT_EQ(selector->entries(), (QStringList{"Pad #0 Default", "Pad #1 Airy High"}));

    // Pick from the opened list as a user would.
    selector->showPopup();
    QAbstractItemView* list = selector->view();
    // The list opens in a window of its own; it has to be exposed before its item positions are
    // used and it is clicked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const QRect second = list->visualRect(list->model()->index(1, 0));
    // Item views receive mouse events on their viewport, and visualRect() is in viewport
    // coordinates, so the click goes there.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(pickedFolders, std::vector<std::string>{"Pad #1 Airy High"});
    EXPECT_EQ(selector->shownText(), QStringLiteral("Pad #0 Default")) << "until rebuilt";

    auto chosen = inputs();
    chosen.selectedPadFolder = "Pad #1 Airy High";
    panel->setInputs(chosen);
    EXPECT_EQ(panel->folderSelector()->shownText(), QStringLiteral("Pad #1 Airy High"));
    // A song may name a folder this catalogue lacks: shown as it is, not a crash.
    chosen.selectedPadFolder = "Pad #9 Gone";
    panel->setInputs(chosen);
    EXPECT_EQ(panel->folderSelector()->shownText(), QStringLiteral("Pad #9 Gone"));
}

TEST_F(PadPanelTest, NoFoldersNoSelectorAndTheReadoutMovesLeft) {
    auto none = inputs("C");
    none.padFolders.clear();
    build(none);
    // Without folders the accessor returns null and not a hidden widget, so callers have to check
    // it. The setInputs below brings the selector into being.
    EXPECT_EQ(panel->folderSelector(), nullptr);
    EXPECT_LE(panel->keyReadout()->x(), PadGrid::kMargin + PadPanel::kHeaderGap);

    panel->setInputs(inputs("C"));
    // Gives the event loop time to lay out the header before positions are read.
    QTest::qWait(10);
    ASSERT_NE(panel->folderSelector(), nullptr);
    EXPECT_GT(panel->keyReadout()->x(), panel->width() / 2) << "selector takes the width";
}

TEST_F(PadPanelTest, WarningLineOnlyWhileTheSoundsAreMissing) {
    auto missing = inputs();
    missing.soundsMissing = true;
    build(missing);
    ASSERT_TRUE(panel->warningLine()->isVisible());
    bool found = false;
    // The warning line holds more than one widget, so its labels are searched for the sentence.
    for (const QLabel* label : panel->warningLine()->findChildren<QLabel*>()) {
        found = found || label->text() ==
                             QStringLiteral("Baixe os sons (tela inicial) para ouvir as notas.");
    }
    EXPECT_TRUE(found);
    EXPECT_GT(panel->warningLine()->y(), panel->padScroller()->geometry().bottom());
    // The built-in keys are still offered and tappable.
    ASSERT_EQ(panel->pads().size(), 12u);
    QTest::mouseClick(panel->pads()[11], Qt::LeftButton);
    EXPECT_EQ(tappedIds, std::vector<std::string>{"B"});

    panel->setInputs(inputs());
    EXPECT_FALSE(panel->warningLine()->isVisible());
}

TEST_F(PadPanelTest, WithoutSoundsAKeyOffersTheDownloadWholeAtAnyWidth) {
    auto missing = inputs();
    missing.soundsMissing = true;
    // Counts across all three widths, which is why the click below is checked against the count
    // just before it.
    int requests = 0;
    // From the PAD module's narrowest (its modules scroll below it) to a wide window.
    for (const int width : {240, 656, 900}) {
        SCOPED_TRACE(width);
        build(missing, {width, 500});
        // Each round has a new panel, so this connection is made again and one click adds exactly
        // one request.
        QObject::connect(panel.get(), &PadPanel::downloadRequested, [&requests] { ++requests; });
        QTest::qWait(10);
        RidiActionButton* key = panel->downloadButton();
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->isVisible());
        EXPECT_EQ(key->label(), "Baixar sons");
        const int labelWidth =
            QFontMetrics(RidiActionButton::labelFont()).horizontalAdvance(key->label());
        EXPECT_GT(key->width(), labelWidth) << "the label is painted whole";
        // Rectangles are mapped to panel coordinates first; the key and the labels need not share
        // a parent, so their own positions could not be compared.
        const QRect inPanel(key->mapTo(panel.get(), QPoint(0, 0)), key->size());
        EXPECT_TRUE(panel->rect().contains(inPanel)) << "the key is not cut off";
        EXPECT_GE(inPanel.top(), panel->padScroller()->geometry().bottom()) << "below the pads";
        for (const QLabel* label : panel->warningLine()->findChildren<QLabel*>()) {
            const QRect text(label->mapTo(panel.get(), QPoint(0, 0)), label->size());
            EXPECT_FALSE(text.intersects(inPanel)) << label->text().toStdString();
            // A label lower than the height its text needs at this width would cut off wrapped
            // lines.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << "the warning wraps whole";
            // Only the warning sentence is compared with the key's position; other labels in the
            // line are checked just for overlap and height.
            if (label->text() != PadPanel::warningText()) continue;
            // Beside the sentence where both fit on one line, under it where they do not.
            if (width >= 656) {
                // The key starts above the end of the text and, by the check above, does not
                // overlap it, so the two stand side by side.
                EXPECT_LT(inPanel.top(), text.bottom()) << "beside";
            } else {
                EXPECT_GT(inPanel.top(), text.bottom()) << "below";
            }
        }
        const int before = requests;
        QTest::mouseClick(key, Qt::LeftButton);
        EXPECT_EQ(requests, before + 1);
    }
    EXPECT_TRUE(tappedIds.empty()) << "the key asks for the download, not for a pad";

    panel->setInputs(inputs());
    // The key still exists once the sounds are there; it is only hidden.
    EXPECT_FALSE(panel->downloadButton()->isVisible());
}

TEST_F(PadPanelTest, ClicksLeaveTheStageKeysWithTheMainScreen) {
    test::KeyHolder holder;
    holder.resize(700, 560);
    auto* padPanel = new PadPanel(inputs());
    auto* module = new EquipmentModule(QStringLiteral("PAD"), padPanel, &holder);
    module->setGeometry(0, 0, 680, 560);
    showAndWait(holder);
    // The holder takes the focus explicitly, so any pad or readout that grabbed it on a click
    // would show up in the next check.
    holder.setFocus();
    QTest::mouseClick(padPanel->pads()[3], Qt::LeftButton);
    QTest::mouseClick(padPanel->keyReadout(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), &holder);
    for (const int key : {Qt::Key_Space, Qt::Key_Escape, Qt::Key_Left, Qt::Key_Right}) {
        // Keys go to whichever widget has the focus, as real typing would, and holder.keys then
        // shows whether they arrived and in which order.
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
    }
    EXPECT_EQ(holder.keys,
              (std::vector<int>{Qt::Key_Space, Qt::Key_Escape, Qt::Key_Left, Qt::Key_Right}));
    QTest::mouseClick(padPanel->folderSelector(), Qt::LeftButton);
    EXPECT_TRUE(padPanel->folderSelector()->view()->isVisible());
    // An open list may take the focus for itself; once it is closed the focus has to be back with
    // the holder.
    padPanel->folderSelector()->hidePopup();
    EXPECT_EQ(test::mainWindowFocus(holder), &holder);
}

}  // namespace
}  // namespace velmora
