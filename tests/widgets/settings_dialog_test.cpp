/*
 * Clicks the rows of a SettingsDialog and compares the signals it emits with one ordered log, then
 * pushes new inputs in and reads the rows back. Inputs enter through the constructor or
 * setInputs(), and the user's choices leave as signals. A second test covers inputs that carry no
 * link data.
 */
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "widget_test_env.h"
#include "widgets/dialogs/settings_dialog.h"
#include "widgets/kit/ridi_push_button.h"
#include "widgets/kit/ridi_toggle_row.h"

namespace velmora {
namespace {

class SettingsDialogTest : public test::WidgetTest {};

TEST_F(SettingsDialogTest, EachKeySendsTheOptionItSwitchedAndTheRowsFollowTheInputs) {
    SettingsDialog::Inputs inputs;
    // keepPad starts on so that the count-in click below can show it being carried along
    // unchanged.
    inputs.transitions.keepPad = true;
    inputs.link = SettingsDialog::LinkInputs{true, 2, false};
    SettingsDialog dialog(inputs);
    showAndWait(dialog);
    EXPECT_EQ(dialog.linkRow()->label(), QStringLiteral("LINK · 2"));
    EXPECT_TRUE(dialog.keepPadRow()->value());

    // One log for the four signals keeps their order. transitionsProposed carries the whole option
    // set, so the single count-in click adds three entries and the other three clicks add one
    // each: six in all.
    std::vector<std::pair<std::string, bool>> sent;
    QObject::connect(&dialog, &SettingsDialog::transitionsProposed,
                     [&](const TransitionOptions& options) {
                         sent.emplace_back("downbeat", options.changeOnDownbeat);
                         sent.emplace_back("keepPad", options.keepPad);
                         sent.emplace_back("countIn", options.countIn);
                     });
    QObject::connect(&dialog, &SettingsDialog::linkToggled,
                     [&](bool on) { sent.emplace_back("link", on); });
    QObject::connect(&dialog, &SettingsDialog::linkStartStopToggled,
                     [&](bool on) { sent.emplace_back("linkStartStop", on); });
    QObject::connect(&dialog, &SettingsDialog::stageFlashToggled,
                     [&](bool on) { sent.emplace_back("flash", on); });
    for (RidiToggleRow* row :
         {dialog.countInRow(), dialog.linkRow(), dialog.linkStartStopRow(), dialog.stageFlashRow()})
        QTest::mouseClick(row->key(), Qt::LeftButton);
    // Each transition key changes its own option and keeps the others as they are held.
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, bool>>{{"downbeat", false},
                                                               {"keepPad", true},
                                                               {"countIn", true},
                                                               {"link", false},
                                                               {"linkStartStop", true},
                                                               {"flash", true}}));

    // Link is still on here, so the label drops from "LINK · 2" to "LINK" because of the zero
    // peers alone.
    inputs.link->peers = 0;
    inputs.stageFlash = true;
    dialog.setInputs(inputs);
    EXPECT_EQ(dialog.linkRow()->label(), QStringLiteral("LINK"));
    EXPECT_TRUE(dialog.stageFlashRow()->value());
    EXPECT_EQ(SettingsDialog::linkLabel({false, 3, false}), QStringLiteral("LINK"))
        << "peers are shown only while on";
}

TEST_F(SettingsDialogTest, ABuildWithoutLinkShowsNoLinkRows) {
    // Default inputs hold no link data. The two link rows still exist but are hidden, so they can
    // be asked for their visibility.
    SettingsDialog dialog(SettingsDialog::Inputs{});
    showAndWait(dialog);
    EXPECT_FALSE(dialog.linkRow()->isVisible());
    EXPECT_FALSE(dialog.linkStartStopRow()->isVisible());
    EXPECT_TRUE(dialog.countInRow()->isVisible());
}

}  // namespace
}  // namespace velmora
