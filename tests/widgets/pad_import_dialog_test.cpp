/*
 * Plays the owner of the pad import dialog: hands it a matched pack, pitch results, progress and
 * messages, and watches the signals it sends back. The dialog shows one cell per key and lists
 * minor files on a separate line. Its buttons only report a choice; the tests then call setters
 * such as setRunning to move the dialog to its next state. One cancel button serves two purposes,
 * and the running state decides which signal it sends.
 */
#include "widgets/dialogs/pad_import_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "widget_test_env.h"
#include "widgets/kit/linear_progress_bar.h"

namespace velmora {
namespace {

// A pack with B missing, a minor file kept apart and one name far too long for its cell.
PadImportDialog::Match packWithoutB() {
    PadImportDialog::Match match;
    match.source = QStringLiteral("/tmp/Pads Quentes");
    // Eleven names for keys 0 (C) to 10 (A#/Bb), in semitone order and with mixed spellings.
    const char* files[] = {"01 - C.wav", "Db.wav", "D.wav",  "D#.wav", "E.wav", "F.wav",
                           "F#.wav",     "G.wav",  "Ab.wav", "A.wav",  "Bb.wav"};
    // The loop ends before key 11, so files[11] keeps its default value, and that is what the
    // dialog has to show as "faltando".
    for (int key = 0; key < 11; ++key) match.files[static_cast<std::size_t>(key)] = files[key];
    match.files[3] = QStringLiteral("Pad Quente Ambiente Extra Longo - D sharp (versão 2).wav");
    match.minorFiles = {QStringLiteral("C#m.wav"), QStringLiteral("Am.wav")};
    return match;
}

// The dialog is resized and shown before every test body, because isVisible() on a child is true
// only while its window is shown, and cell widths are meaningful only after layout.
class PadImportDialogTest : public test::WidgetTest {
  protected:
    PadImportDialogTest() {
        dialog.resize(dialog.sizeHint());
        showAndWait(dialog);
    }
    PadImportDialog dialog;
};

TEST_F(PadImportDialogTest, ShowsEachKeysFileOrFaltandoAndTheMinorFilesApart) {
    EXPECT_FALSE(dialog.importButton()->isEnabled()) << "nothing to import before a pack";
    dialog.showMatch(packWithoutB(), QStringLiteral("Pads Quentes"));

    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("Pads Quentes"));
    EXPECT_TRUE(dialog.keyCell(0)->text().startsWith(QStringLiteral("C ")));
    EXPECT_TRUE(dialog.keyCell(0)->text().endsWith(QStringLiteral("01 - C.wav")));
    EXPECT_TRUE(dialog.keyCell(11)->text().startsWith(QStringLiteral("B ")));
    EXPECT_TRUE(dialog.keyCell(11)->text().endsWith(QStringLiteral("faltando")));
    // A long name is shortened to its cell, and the whole name is one hover away.
    EXPECT_LE(QFontMetrics(dialog.keyCell(3)->font()).horizontalAdvance(dialog.keyCell(3)->text()),
              dialog.keyCell(3)->width());
    // The tooltip is compared with the file name as it was handed in, not with the shortened cell
    // text.
    EXPECT_EQ(dialog.keyCell(3)->toolTip(), packWithoutB().files[3]);
    ASSERT_TRUE(dialog.minorLine()->isVisible());
    EXPECT_TRUE(dialog.minorLine()->text().contains(QStringLiteral("C#m.wav, Am.wav")));
    for (int key = 0; key < PadImportDialog::kKeys; ++key)
        EXPECT_FALSE(dialog.keyCell(key)->text().contains(QStringLiteral("C#m"))) << key;

    // Cents are rounded to whole numbers and carry a sign: -41.6 becomes "-42 cents", and 12.2
    // below becomes "+12 cents".
    dialog.showPitch(9, -41.6, true);
    EXPECT_TRUE(dialog.keyCell(9)->text().endsWith(QStringLiteral("A.wav -42 cents")))
        << dialog.keyCell(9)->text().toStdString();
    // Key 3 holds the overlong name, so the shortening has to leave room for the cents at the end.
    dialog.showPitch(3, 12.2, false);
    EXPECT_TRUE(dialog.keyCell(3)->text().endsWith(QStringLiteral("+12 cents")))
        << "the cents stay visible beside a shortened name";
}

TEST_F(PadImportDialogTest, ImportarHandsTheTrimmedNameAndNeverABlankOne) {
    QSignalSpy chosen(&dialog, &PadImportDialog::importChosen);
    dialog.showMatch(packWithoutB(), QStringLiteral("Pads Quentes"));
    // A name made of spaces counts as blank. Both ways of confirming are tried, the button and the
    // Return key, and neither may emit importChosen.
    dialog.nameField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(dialog.importButton()->isEnabled());
    QTest::keyClick(dialog.nameField(), Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 0);

    dialog.nameField()->setText(QStringLiteral("  Meu Pad "));
    QTest::mouseClick(dialog.importButton(), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    // The outer spaces are removed and the inner one stays: "  Meu Pad " arrives as "Meu Pad".
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("Meu Pad"));
}

TEST_F(PadImportDialogTest, CancelarStopsARunningImportAndClosesOtherwise) {
    QSignalSpy cancel(&dialog, &PadImportDialog::cancelChosen);
    QSignalSpy close(&dialog, &PadImportDialog::closeChosen);
    dialog.showMatch(packWithoutB(), QStringLiteral("Pads Quentes"));
    // With one imported timbre in the list there is something to remove, so the disabled remove
    // button checked below is put down to the running import and not to an empty list.
    dialog.setImportedTimbres({QStringLiteral("Antigo")});

    dialog.setRunning(true);
    dialog.setProgress(0.4);
    EXPECT_TRUE(dialog.progressBar()->isVisible());
    // The fraction is optional; the fallback of -1 makes a missing one fail the comparison.
    EXPECT_DOUBLE_EQ(dialog.progressBar()->fraction().value_or(-1), 0.4);
    // Everything that could change or restart the import is locked while it runs. The folder
    // button is looked up by its object name.
    for (QWidget* input : std::initializer_list<QWidget*>{
             dialog.importButton(), dialog.nameField(), dialog.removeButton(),
             dialog.findChild<QPushButton*>(QStringLiteral("folderButton"))})
        EXPECT_FALSE(input->isEnabled()) << input->objectName().toStdString();
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_EQ(close.count(), 0);

    // The owner ends the run; from here the same button sends closeChosen, and the cancel count
    // stays at 1.
    dialog.setRunning(false);
    dialog.showMessage(QStringLiteral("Importação cancelada."), true);
    EXPECT_FALSE(dialog.progressBar()->isVisible());
    EXPECT_TRUE(dialog.messageLine()->isVisible());
    EXPECT_TRUE(dialog.importButton()->isEnabled()) << "the same pack can be tried again";
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_EQ(close.count(), 1);
}

TEST_F(PadImportDialogTest, RemoverNamesTheSelectedImportedTimbre) {
    QSignalSpy removed(&dialog, &PadImportDialog::removeChosen);
    dialog.setImportedTimbres({});
    EXPECT_FALSE(dialog.importedList()->isVisible()) << "no row without imported timbres";
    dialog.setImportedTimbres({QStringLiteral("Primeiro"), QStringLiteral("Segundo")});
    ASSERT_TRUE(dialog.removeButton()->isVisible());
    // Selecting the second entry tells "the selected timbre" apart from "the first timbre" in the
    // reported name.
    dialog.importedList()->setCurrentIndex(1);
    QTest::mouseClick(dialog.removeButton(), Qt::LeftButton);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toString(), QStringLiteral("Segundo"));
}

}  // namespace
}  // namespace velmora
