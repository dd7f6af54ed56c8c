/*
 * Takes sound packs through the import dialog of the main screen, from picking a folder or a zip
 * to the new timbre in the pad panel's drop-down, and on through renaming and removal. Tone files
 * for two packs are written once for the suite, and the fixture writes a small library into the
 * notes folder before the screen opens. Imports go on while the test keeps handling events, so the
 * tests wait for what the user would see: a question, a message or a changed drop-down. Listings
 * of the notes folder taken before and after show that questions, refusals and cancellations leave
 * it as it was.
 */
#include "screens/pad_import_flow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "desktop/app_context.h"
#include "platform/preferences_store.h"
#include "screens/home_screen.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "session/setlist_session.h"
#include "session/stage_services.h"
#include "session/stage_session.h"
#include "support/session/temp_home.h"
#include "support/session/tone_wav.h"
#include "support/session/zip_builder.h"
#include "support/ui/greeting.h"
#include "support/ui/screen_stack.h"
#include "widgets/dialogs/blessing_dialog.h"
#include "widgets/dialogs/choice_box.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/dialogs/pad_import_dialog.h"
#include "widgets/dialogs/transient_notice.h"
#include "widgets/kit/linear_progress_bar.h"
#include "widgets/kit/ridi_action_button.h"
#include "widgets/kit/well_selector.h"
#include "widgets/pad/pad_panel.h"

namespace velmora {
namespace {

// Both arrays share one index, the number of semitones above C: index 1 is "Db" as an id and "C#"
// as a label. File names in the library and the packs use the labels.
const char* const kIds[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
const char* const kCifras[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr const char* kBuiltIn = "Pad #0 Test";
constexpr int kFlatKey = 9;  // A, recorded 40 cents flat
// Just above the shortest file the importer makes a loop of.
constexpr double kPackSeconds = 17.0;
// Twelve keys are decoded, looped, measured and encoded: a few seconds in a release build, a
// minute and more under the sanitizers. Only a hang should reach this.
constexpr int kImportWaitMs = 300000;

// Equal temperament above the C at 130.8128 Hz, with 1200 cents to the octave. Key 9 gives
// 130.8128 * 2^(900/1200) = 220 Hz; at -40 cents it is about 215 Hz.
double keyHz(int key, double cents = 0.0) {
    return 130.8128 * std::pow(2.0, (key * 100.0 + cents) / 1200.0);
}

// A library as the download leaves it: twelve keys and one built-in timbre.
void writeLibrary(const QString& notes) {
    QString json = QStringLiteral("[");
    for (int key = 0; key < 12; ++key) {
        // The three-string arg() fills %1 to %3 in one pass, with %3 used for both the label and
        // the file name. That leaves %4 as the lowest marker for the frequency. The comma goes
        // before each entry but the first, so the array stays valid JSON.
        json += QStringLiteral(
                    "%1{\"id\":\"%2\",\"cifra\":\"%3\",\"frequency\":%4,\"files\":[\"%3.mp3\"]}")
                    .arg(key ? "," : "", kIds[key], kCifras[key])
                    .arg(keyHz(key));
        // The decoder goes by the content, not the name.
        ASSERT_TRUE(test::writeToneWav(
            QStringLiteral("%1/%2/%3.mp3").arg(notes, kBuiltIn, kCifras[key]), keyHz(key), 3.0));
    }
    QFile notesFile(notes + "/notes.json");
    ASSERT_TRUE(notesFile.open(QIODevice::WriteOnly));
    notesFile.write((json + "]").toUtf8());
    // pads.json names the timbre by its folder, so the string must match the directory the tones
    // were written to. Both files are closed when the function returns, before the screen reads
    // them.
    QFile pads(notes + "/pads.json");
    ASSERT_TRUE(pads.open(QIODevice::WriteOnly));
    pads.write(QStringLiteral("[\"%1\"]").arg(kBuiltIn).toUtf8());
}

// Every entry of the notes folder with its size: what an import or a removal would change.
QStringList listing(const QString& folder) {
    QStringList entries;
    // Hidden entries and subfolders are included, so a temporary file or folder left behind would
    // show up in the comparison too.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries.append(QStringLiteral("%1 %2").arg(it.filePath()).arg(it.fileInfo().size()));
    }
    // A directory iterator promises no order, and two listings are compared as whole lists.
    entries.sort();
    return entries;
}

// The packs are static and shared by the tests, which must therefore leave them unchanged; the
// screen, flow and dialog are built anew for each test.
class PadImportFlowTest : public ::testing::Test, protected test::ScreenStack {
  protected:
    // Two packs for the suite, as writing them is the slow part: twelve keys (A flat, a minor
    // file beside), and the same without B.
    static void SetUpTestSuite() {
        s_packs = new QTemporaryDir;
        // QFile::copy does not create directories, so the second pack's folder has to exist before
        // the loop.
        ASSERT_TRUE(QDir().mkpath(packWithoutB()));
        for (int key = 0; key < 12; ++key) {
            const QString name = QStringLiteral("%1.wav").arg(kCifras[key]);
            // Key 9 is written at about 215 Hz in place of 220, which is what later raises the
            // pitch question.
            const double hz = keyHz(key, key == kFlatKey ? -40.0 : 0.0);
            ASSERT_TRUE(test::writeToneWav(fullPack() + '/' + name, hz, kPackSeconds));
            // Index 11 is B. The other eleven files are copied, the flat A among them, so this
            // pack raises the pitch question as well.
            if (key != 11) {
                ASSERT_TRUE(QFile::copy(fullPack() + '/' + name, packWithoutB() + '/' + name));
            }
        }
        // Stands beside C#.wav, so the table has to keep C#.wav for the key and list this one on
        // the line for minor files.
        ASSERT_TRUE(test::writeToneWav(fullPack() + "/C#m.wav", keyHz(1), 2.0));
    }
    // Deleting the QTemporaryDir also removes the packs from the disk.
    static void TearDownTestSuite() { delete s_packs; }
    // The folder's name matters: the dialog offers it as the name of the new timbre.
    static QString fullPack() { return s_packs->filePath("Pads Quentes"); }
    static QString packWithoutB() { return s_packs->filePath("Sem Si"); }

    PadImportFlowTest() : ScreenStack(std::make_unique<OfflineBackend>()) {
        // The library must be on disk before the screen opens and loads it. The wait below then
        // ends when the drop-down shows the built-in timbre alone.
        writeLibrary(home.notesPath());
        openMainScreen();
        EXPECT_TRUE(QTest::qWaitFor([this] { return timbres() == QStringList{kBuiltIn}; }, 5000));
        flow = screen->findChild<PadImportFlow*>(QStringLiteral("padImportFlow"));
        EXPECT_NE(flow, nullptr);
        // The first picker is for folders. The second, for zips, stays empty here; the zip test
        // sets its own.
        flow->setPicker({[this](QWidget*) { return pickedFolder; }, {}});
    }

    QStringList timbres() const {
        WellSelector* selector = screen->padPanel()->folderSelector();
        // The selector may not exist yet while a test polls, and an empty list then simply means
        // "not there yet".
        return selector ? selector->entries() : QStringList{};
    }

    // The PAD module's key, then "Pasta" with `folder` picked; waits for the table.
    PadImportDialog* openWith(const QString& folder) {
        QTest::mouseClick(screen->padPanel()->importButton(), Qt::LeftButton);
        PadImportDialog* dialog = flow->dialog();
        if (!dialog) return nullptr;
        // Set before the click, because the picker returns this value as soon as the button asks
        // for it.
        pickedFolder = folder;
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("folderButton")),
                          Qt::LeftButton);
        // The import button is enabled once the table has been read. A timeout gives nullptr,
        // which callers assert on, since ASSERT macros cannot be used in a function that returns a
        // value.
        if (!QTest::qWaitFor([dialog] { return dialog->importButton()->isEnabled(); }, 5000))
            return nullptr;
        return dialog;
    }

    PadImportFlow* flow = nullptr;
    QString pickedFolder;
    static QTemporaryDir* s_packs;
};
QTemporaryDir* PadImportFlowTest::s_packs = nullptr;

TEST_F(PadImportFlowTest, APackGoesFromItsTableThroughThePitchQuestionToTheDropDownAndOut) {
    const QStringList before = listing(home.notesPath());
    PadImportDialog* dialog = openWith(fullPack());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Pads Quentes"));
    // Key 1 must take C#.wav and not C#m.wav, which goes to the minor line.
    EXPECT_TRUE(dialog->keyCell(1)->text().endsWith(QStringLiteral("C#.wav")));
    EXPECT_TRUE(dialog->minorLine()->text().contains(QStringLiteral("C#m.wav")));
    EXPECT_EQ(listing(home.notesPath()), before) << "the table is read before anything is written";

    // Differs from the folder's name, so the checks below prove that the typed name is the one
    // used.
    dialog->nameField()->setText(QStringLiteral("Meu Pad"));
    QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->progressBar()->isVisible());
    // The stage goes on while the keys are made.
    screen->state().perform(stage_command::ToggleClick{});
    EXPECT_TRUE(screen->state().metronomeRunning());
    // The second toggle stops the click again, leaving the stage as it was.
    screen->state().perform(stage_command::ToggleClick{});

    ChoiceBox* question = nullptr;
    // The pitch is known only after decoding and measuring, so this question needs the long limit,
    // unlike the missing-key question, which comes before any work.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (question = screen->findChild<ChoiceBox*>("offPitchChoice")) != nullptr; },
        kImportWaitMs));
    const auto* line = question->findChild<QLabel*>(QStringLiteral("choiceLine"));
    ASSERT_NE(line, nullptr);
    // The anchors make the pattern match the whole line, and the group captures the number of
    // cents.
    const QRegularExpressionMatch asked =
        QRegularExpression(QStringLiteral("^A nota A está (\\d+) cents fora\\. Importar mesmo "
                                          "assim\\?$"))
            .match(line->text());
    ASSERT_TRUE(asked.hasMatch()) << line->text().toStdString();
    // The deviation is measured from the sound, so a margin of 5 cents around the 40 written is
    // accepted.
    EXPECT_NEAR(asked.captured(1).toInt(), 40, 5);
    EXPECT_TRUE(dialog->keyCell(kFlatKey)->text().contains(QStringLiteral(" cents")));
    // An in-tune key must not show a reading like the A's: "-4" would match about -40.
    EXPECT_FALSE(dialog->keyCell(0)->text().contains(QStringLiteral("-4"))) << "C is in tune";
    EXPECT_EQ(listing(home.notesPath()), before) << "nothing is kept before the answer";

    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("answer1")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The built-in timbre stays first and the imported one follows it.
            return timbres() == QStringList{kBuiltIn, QStringLiteral("Meu Pad")};
        },
        kImportWaitMs))
        << timbres().join(", ").toStdString();
    EXPECT_EQ(flow->dialog(), nullptr) << "the dialog closes on success";
    auto* notice = window.findChild<TransientNotice*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().contains(QStringLiteral("Meu Pad")));
    // One file for each key: the minor file of the pack has not become a thirteenth.
    EXPECT_EQ(QDir(home.notesPath() + "/Meu Pad").entryList({"*.mp3"}).size(), 12);

    // Renamed from the dialog: a song that plays it follows the new name. The built-in timbre
    // is never offered.
    AppConfig song;
    // A song refers to its timbre by folder name, so a rename has to reach the stored songs as
    // well as the disk.
    song.padFolder = "Meu Pad";
    screen->state().setlist().addSong("Oração", song);
    QTest::mouseClick(screen->padPanel()->importButton(), Qt::LeftButton);
    ASSERT_NE(flow->dialog(), nullptr);
    QComboBox* imported = flow->dialog()->importedList();
    // A count of one shows that the built-in timbre is left out and cannot be renamed or removed
    // from here.
    ASSERT_EQ(imported->count(), 1);
    EXPECT_EQ(imported->itemText(0), QStringLiteral("Meu Pad"));
    // The first click on this button opens the field with the present name; the second, below,
    // applies what it holds.
    QTest::mouseClick(flow->dialog()->renameButton(), Qt::LeftButton);
    QLineEdit* newName = flow->dialog()->renameField();
    ASSERT_TRUE(newName->isVisible());
    EXPECT_EQ(newName->text(), QStringLiteral("Meu Pad"));
    EXPECT_FALSE(flow->dialog()->removeButton()->isEnabled()) << "no removal while renaming";
    // The spaces around the name must be trimmed before it becomes a folder name and a drop-down
    // entry.
    newName->setText(QStringLiteral("  Pad da Noite "));
    QTest::mouseClick(flow->dialog()->renameButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return timbres() == QStringList{kBuiltIn, QStringLiteral("Pad da Noite")};
        },
        5000))
        << timbres().join(", ").toStdString();
    EXPECT_EQ(QDir(home.notesPath() + "/Pad da Noite").entryList({"*.mp3"}).size(), 12);
    // With the twelve files found under the new name and the old folder gone, the rename is shown
    // to be a move and not a copy.
    EXPECT_FALSE(QDir(home.notesPath() + "/Meu Pad").exists());
    EXPECT_EQ(screen->state().setlist().songs().at(0)->config.padFolder, "Pad da Noite");
    EXPECT_EQ(imported->itemText(0), QStringLiteral("Pad da Noite"));

    // Removed: the song keeps its choice and the panel shows the timbre it plays instead.
    QTest::mouseClick(flow->dialog()->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return timbres() == QStringList{kBuiltIn}; }, 5000));
    EXPECT_FALSE(QDir(home.notesPath() + "/Pad da Noite").exists());
    // Nothing imported is left, so there is nothing for the button to remove.
    EXPECT_FALSE(flow->dialog()->removeButton()->isVisible());
    EXPECT_EQ(screen->state().setlist().songs().at(0)->config.padFolder, "Pad da Noite");
    // Selecting the song asks for a folder that no longer exists. The stored choice stays "Pad da
    // Noite", while the timbre played and shown falls back to the built-in one.
    screen->state().selectSong(screen->state().setlist().songs().at(0));
    EXPECT_EQ(screen->state().padFolderPlayed(), std::string(kBuiltIn));
    EXPECT_EQ(screen->padPanel()->folderSelector()->shownText(), QString(kBuiltIn));
}

// A pack without a key is imported only once the musician agrees: "Não" leaves everything as
// it was; "Importar" makes the other eleven keys.
TEST_F(PadImportFlowTest, AMissingKeyIsAskedAboutBeforeTheOthersAreImported) {
    const QStringList before = listing(home.notesPath());
    PadImportDialog* dialog = openWith(packWithoutB());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->keyCell(11)->text().endsWith(QStringLiteral("faltando")));
    // Starts an import and returns the question it raises, or nullptr after two seconds. The
    // pointer is local, so a second call cannot return the box found by the first.
    const auto ask = [&]() -> ChoiceBox* {
        QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
        ChoiceBox* question = nullptr;
        const bool asked = QTest::qWaitFor(
            [&] {
                return (question = screen->findChild<ChoiceBox*>("missingKeysChoice")) != nullptr;
            },
            2000);
        return asked ? question : nullptr;
    };
    ChoiceBox* question = ask();
    ASSERT_NE(question, nullptr);
    const QList<QLabel*> lines = question->findChildren<QLabel*>(QStringLiteral("choiceLine"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]->text(), QStringLiteral("Falta o tom B."));
    // Twelve keys less the missing B makes the 11 in the text.
    EXPECT_EQ(lines[1]->text(),
              QStringLiteral("Importar os outros 11 tons? Sem arquivo, esse tom não soa."));
    EXPECT_FALSE(dialog->isRunning()) << "nothing starts before the answer";
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("answer0")), Qt::LeftButton);
    // Waits until the refused box is really gone; the next ask() searches by the same name and
    // could otherwise find it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return screen->findChild<ChoiceBox*>("missingKeysChoice") == nullptr; }, 2000));
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(listing(home.notesPath()), before);

    dialog->nameField()->setText(QStringLiteral("Sem Si"));
    question = ask();
    ASSERT_NE(question, nullptr);
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("answer1")), Qt::LeftButton);
    // A is out of tune in this pack too: kept, after its own question.
    ChoiceBox* pitch = nullptr;
    // Agreeing to the missing key does not cover the flat A: its question still comes, after the
    // keys are measured.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (pitch = screen->findChild<ChoiceBox*>("offPitchChoice")) != nullptr; },
        kImportWaitMs));
    QTest::mouseClick(pitch->findChild<QPushButton*>(QStringLiteral("answer1")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return timbres() == QStringList{kBuiltIn, QStringLiteral("Sem Si")};
        },
        kImportWaitMs))
        << timbres().join(", ").toStdString();
    // Eleven files and not twelve: no sound is made up for B.
    EXPECT_EQ(QDir(home.notesPath() + "/Sem Si").entryList({"*.mp3"}).size(), 11);
}

// A cancellation leaves the notes folder and the drop-down as they were, with the reason in
// the dialog.
TEST_F(PadImportFlowTest, CancelarWhileImportingChangesNothing) {
    const QStringList before = listing(home.notesPath());
    PadImportDialog* dialog = openWith(fullPack());
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->importButton(), Qt::LeftButton);
    // The cancel button has two roles: it stops a running import, and closes the dialog when
    // nothing runs. Without this check the click below could test the wrong one.
    ASSERT_TRUE(dialog->isRunning());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Stopping is not immediate, so the wait goes on until the dialog reports that the work has
    // ended. The dialog stays open, which is why its message can be read afterwards.
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return !dialog->isRunning(); }, kImportWaitMs));
    EXPECT_EQ(dialog->messageLine()->text(), QStringLiteral("Importação cancelada."));
    EXPECT_TRUE(dialog->messageLine()->isVisible());
    EXPECT_EQ(listing(home.notesPath()), before);
    EXPECT_EQ(timbres(), QStringList{kBuiltIn});
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return flow->dialog() == nullptr; }, 2000))
        << "Cancelar closes the dialog once nothing runs";
}

// A zip is listed without unpacking: its table shows each entry's file, and the name offered
// is the zip's without ".zip". One that cannot be read says so in the dialog.
TEST_F(PadImportFlowTest, AZipIsListedByItsEntriesAndABrokenOneSaysWhy) {
    std::vector<test::ZipEntry> entries;
    for (int key = 0; key < 12; ++key) {
        QFile wav(QStringLiteral("%1/%2.wav").arg(fullPack(), kCifras[key]));
        ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
        // The entries sit in a folder inside the zip, so the cell's text, which ends with the file
        // name, can be told from its tooltip, which has the full entry path.
        entries.push_back({QStringLiteral("Pacote/%1.wav").arg(kCifras[key]), wav.readAll()});
    }
    const QTemporaryDir zips;
    const QString good = zips.filePath("Pads de Domingo.zip");
    const QString broken = zips.filePath("Quebrado.zip");
    // Writes one real zip and one file that merely has the extension. Each QFile closes at the end
    // of its turn, so the bytes are on disk before the dialog reads them.
    for (const auto& [path, bytes] :
         {std::pair{good, test::makeZip(entries)}, std::pair{broken, QByteArray("não é um zip")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString picked = good;
    // The picker holds a reference to picked, so assigning another path below changes what the
    // next click returns. openWith() does not fit here, as it presses the folder button.
    flow->setPicker({{}, [&picked](QWidget*) { return picked; }});
    QTest::mouseClick(screen->padPanel()->importButton(), Qt::LeftButton);
    PadImportDialog* dialog = flow->dialog();
    ASSERT_NE(dialog, nullptr);
    QPushButton* zipButton = dialog->findChild<QPushButton*>(QStringLiteral("zipButton"));
    QTest::mouseClick(zipButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->importButton()->isEnabled(); }, 5000));
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Pads de Domingo"));
    // Index 6 is F#, a name with a character that must come through the zip listing intact.
    EXPECT_TRUE(dialog->keyCell(6)->text().endsWith(QStringLiteral("F#.wav")));
    EXPECT_EQ(dialog->keyCell(6)->toolTip(), QStringLiteral("Pacote/F#.wav"));

    picked = broken;
    QTest::mouseClick(zipButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->messageLine()->isVisible(); }, 5000));
    EXPECT_EQ(dialog->messageLine()->text(), QStringLiteral("O arquivo zip está danificado."));
    // A failed listing must also drop the table read before it, or the import button would still
    // offer the first zip's keys.
    EXPECT_FALSE(dialog->importButton()->isEnabled()) << "the earlier pack is no longer shown";
}

}  // namespace
}  // namespace velmora
