/*
 * Checks how MIDI output messages are edited in rows, and how the rename dialog, the save dialog
 * and the MIDI panel report such choices. The helpers build expected messages and fill a row as a
 * user would; tests then read the messages back, directly from the rows or through a dialog's
 * signal after its save button is clicked. The rename dialog has an order to keep, with messages
 * first and the name second. The last test covers the panel's output port list and its clock key.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "setlist_test_songs.h"
#include "widgets/dialogs/midi_out_rows.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/dialogs/rename_dialog.h"
#include "widgets/dialogs/save_song_modal.h"
#include "widgets/midi/midi_panel.h"

namespace velmora {
namespace {

using Messages = std::vector<MidiOutMessage>;

// Leaves the kind at its default, so the tests rely on a new message being a program change. A
// bank part left as nullopt means that it is not sent.
MidiOutMessage program(int channel, int number, std::optional<int> msb = std::nullopt,
                       std::optional<int> lsb = std::nullopt) {
    MidiOutMessage message;
    message.channel = channel;
    message.number = number;
    message.bankMsb = msb;
    message.bankLsb = lsb;
    return message;
}

// Bank fields stay unset, since equality with what the rows return would fail otherwise.
MidiOutMessage control(int channel, int number, int value) {
    MidiOutMessage message;
    message.kind = MidiOutMessage::Kind::control;
    message.channel = channel;
    message.number = number;
    message.value = value;
    return message;
}

// Kind 0 is none, 1 a program change and 2 a control change. The kind decides what first and
// second mean: bank MSB and LSB for a program, or the value in first for a control. Channels count
// from 1 but the list from 0, so channel 16 is index 15. In a bank box, -1 stands for no bank.
void fill(const MidiOutRows::Row& row, int kind, int channel, int number, int first, int second) {
    row.kind->setCurrentIndex(kind);
    row.channel->setCurrentIndex(channel - 1);
    row.number->setValue(number);
    row.first->setValue(first);
    row.second->setValue(second);
}

TEST(MidiOutRows, ShowWhatASongSendsAndReadBackWhatTheMusicianSet) {
    const Messages stored = {program(2, 19, 0, 3), control(10, 20, 127)};
    MidiOutRows rows(stored);
    // Nothing has been edited yet, so this shows that loading and reading back lose nothing,
    // including a bank MSB of 0, which differs from having none.
    EXPECT_EQ(rows.messages(), stored);
    EXPECT_FALSE(rows.row(2).number->isEnabled()) << "an empty row";
    EXPECT_FALSE(rows.row(1).second->isEnabled()) << "a control change has no bank LSB";
    // A program without a bank, a control change, and a row taken back to none.
    fill(rows.row(0), 1, 1, 5, -1, -1);
    // Kind 0 empties the row whatever its other boxes hold.
    fill(rows.row(1), 0, 1, 0, -1, -1);
    fill(rows.row(3), 2, 16, 64, 0, -1);
    // Rows 1 and 2 are empty and are skipped, so the messages from rows 0 and 3 follow each other
    // without a gap. The control's value of 0 is a real value and is kept.
    EXPECT_EQ(rows.messages(), (Messages{program(1, 5), control(16, 64, 0)}));
}

TEST(MidiOutRows, TheRenameDialogHandsOnNewMessagesBeforeTheName) {
    QWidget screen;
    screen.resize(700, 500);
    screen.show();
    SetlistSong song{"a", "Um", AppConfig{}, {program(1, 3)}};
    RenameDialog* dialog = showRenameDialog(&screen, song);
    std::vector<std::string> reports;
    QObject::connect(dialog, &RenameDialog::midiOutChosen,
                     [&](const SetlistSong& from, const Messages& messages) {
                         // The song arrives as it was when the dialog opened, so the owner can
                         // still find it by its old contents.
                         EXPECT_EQ(from, song);
                         EXPECT_EQ(messages, (Messages{program(1, 3), control(2, 7, 100)}));
                         reports.push_back("midi");
                     });
    QObject::connect(dialog, &RenameDialog::renameChosen,
                     [&](const SetlistSong& renamed, const std::string& name) {
                         EXPECT_EQ(renamed.midiOut.size(), 2U) << "as the messages left it";
                         reports.push_back("rename " + name);
                     });
    // Fills the second row and leaves the first, so the report must hold the stored program as
    // well as the new control.
    fill(dialog->midiOutRows()->row(1), 2, 2, 7, 100, -1);
    QTest::qWait(50);
    EXPECT_TRUE(
        screen.grab().save(QDir::temp().filePath(QStringLiteral("velmora-rename-midi.png"))));
    // The same name as before: the rename is still reported, after the messages.
    dialog->nameField()->setText(QStringLiteral("Um"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveButton")),
                      Qt::LeftButton);
    EXPECT_EQ(reports, (std::vector<std::string>{"midi", "rename Um"}));
}

TEST(MidiOutRows, ASavedSongCarriesItsMessages) {
    SaveSongModal modal(AppConfig{}, test::testNotes());
    Messages saved;
    QObject::connect(&modal, &SaveSongModal::saveChosen,
                     [&](const std::string&, const Messages& messages) { saved = messages; });
    // Bank MSB 1 with no LSB; half a bank must come through as it was set.
    fill(modal.midiOutRows()->row(0), 1, 4, 12, 1, -1);
    modal.nameField()->setText(QStringLiteral("Nova"));
    QTest::mouseClick(modal.findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    EXPECT_EQ(saved, (Messages{program(4, 12, 1)}));
}

// The three entries are the "off" entry, the one port present, and the chosen port, which is not
// among those present. That choice stays listed and selected with a mark, so an unplugged device
// does not silently change the setting.
TEST(MidiPanelOutput, ListsTheOutputsKeepsAnAbsentChoiceAndReportsTheClock) {
    MidiPanel::Inputs inputs;
    inputs.output = MidiPanel::Output{
        {QStringLiteral("JACK: synth:in")}, QStringLiteral("ALSA: Desk"), false, true};
    MidiPanel panel(inputs);
    QComboBox* ports = panel.outPortList();
    ASSERT_NE(ports, nullptr);
    ASSERT_EQ(ports->count(), 3);
    EXPECT_EQ(ports->itemText(0), QStringLiteral("Desligado"));
    EXPECT_EQ(ports->currentText(), QStringLiteral("ALSA: Desk (ausente)"));
    EXPECT_TRUE(panel.clockOutKey()->isChecked());
    // A starting value that is not empty, because an empty string is what choosing "off" reports.
    QString chosen = QStringLiteral("unset");
    // Starts without a value, so a missing report cannot pass for a report of false.
    std::optional<bool> clock;
    QObject::connect(&panel, &MidiPanel::outPortChosen,
                     [&](const QString& port) { chosen = port; });
    QObject::connect(&panel, &MidiPanel::clockOutChosen, [&](bool on) { clock = on; });
    // Emits the signal of a user's pick directly; changing the index from code would not emit
    // activated().
    emit ports->activated(0);
    EXPECT_TRUE(chosen.isEmpty()) << "off";
    QTest::mouseClick(panel.clockOutKey(), Qt::LeftButton);
    // The key began checked, so one click must ask for off.
    EXPECT_EQ(clock, false);
    // Without output choices (no stage output), the panel shows the input alone.
    MidiPanel inputOnly(MidiPanel::Inputs{});
    EXPECT_EQ(inputOnly.outPortList(), nullptr);
}

}  // namespace
}  // namespace velmora
