/*
 * Opens the pad import dialog over an empty window in four states at two window sizes, and checks
 * that it stays inside the window with its texts and widgets whole. Each state is a function that
 * drives the dialog through its own methods, so no real pack is read and no import runs. All eight
 * combinations build a new window, overlay and dialog, so nothing carries over from one state to
 * the next.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <iostream>

#include "app/velmora_theme.h"
#include "desktop/display_fonts.h"
#include "support/ui/layout_check.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/dialogs/pad_import_dialog.h"

namespace velmora {
namespace {

constexpr QSize kSizes[] = {{800, 600}, {1280, 800}};

// The fullest table a pack gives: long names, a key missing, several minor files.
PadImportDialog::Match crowdedPack() {
    PadImportDialog::Match match;
    match.source = QStringLiteral("/home/musico/Downloads/Pacote de Pads Ambientes Vol 3.zip");
    // Fills entries 0 to 10, with file names numbered 1 to 11, and leaves entry 11 untouched as
    // the missing key.
    for (int key = 0; key < 11; ++key) {
        match.files[static_cast<std::size_t>(key)] =
            QStringLiteral("Pacote Vol 3/Ambient Warm Pad %1 (long release).wav").arg(key + 1);
    }
    for (const char* minor : {"C#m", "D#m", "F#m", "G#m", "A#m", "Bm", "Em", "Am"})
        match.minorFiles.append(QStringLiteral("Pacote Vol 3/Ambient Warm Pad %1.wav").arg(minor));
    return match;
}

class PadImportLayoutTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        theme::applyDarkTheme(*qApp);
        DisplayFonts::load();
    }
};

// Each state the musician meets: the table, a timbre being renamed, the import running, and a
// refusal.
TEST_F(PadImportLayoutTest, TheDialogIsWholeInEachStateOnSmallAndLargeScreens) {
    const std::pair<const char*, std::function<void(PadImportDialog&)>> states[] = {
        {"table",
         [](PadImportDialog& dialog) {
             dialog.showMatch(crowdedPack(), QStringLiteral("Pacote de Pads Ambientes Vol 3"));
             dialog.showPitch(9, -41.0, true);
             dialog.setImportedTimbres({QStringLiteral("Pads Quentes"), QStringLiteral("Cordas")});
         }},
        {"renaming",
         [](PadImportDialog& dialog) {
             // The timbre has to be listed before the click, since the rename button acts on an
             // imported one. No pack is shown in this state.
             dialog.setImportedTimbres({QStringLiteral("Pads Quentes do Domingo à Noite")});
             QTest::mouseClick(dialog.renameButton(), Qt::LeftButton);
         }},
        {"running",
         [](PadImportDialog& dialog) {
             dialog.showMatch(crowdedPack(), QStringLiteral("Pacote de Pads Ambientes Vol 3"));
             dialog.setImportedTimbres({QStringLiteral("Pads Quentes")});
             dialog.setRunning(true);
             dialog.setProgress(0.35);
         }},
        {"error",
         [](PadImportDialog& dialog) {
             dialog.showMatch(crowdedPack(), QStringLiteral("Pacote de Pads Ambientes Vol 3"));
             dialog.setImportedTimbres({QStringLiteral("Pads Quentes")});
             // The message quotes a file name in the form crowdedPack() builds for key 3, so its
             // length is true to the table above it.
             dialog.showMessage(QStringLiteral("Falta o tom B. O arquivo \"Ambient Warm Pad 4 "
                                               "(long release).wav\" não pôde ser lido."),
                                true);
         }},
    };
    for (const QSize& size : kSizes) {
        for (const auto& [name, setUp] : states) {
            const QString label =
                QStringLiteral("%1 %2x%3").arg(name).arg(size.width()).arg(size.height());
            QWidget screen;
            screen.resize(size);
            screen.show();
            // Geometry is only reliable once the window is really on screen, so the dialog is
            // opened after that.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
            auto* dialog = new PadImportDialog;
            ModalOverlay* overlay = ModalOverlay::open(&screen, dialog, false);
            // Applied after the overlay is open, so the dialog has to lay itself out again while
            // visible, as it does in use.
            setUp(*dialog);
            // Handling one layout request can post another, so the events are processed three
            // times before any geometry is read.
            for (int i = 0; i < 3; ++i) QApplication::processEvents();

            EXPECT_TRUE(screen.rect().contains(dialog->geometry())) << label.toStdString();
            const test::LayoutReport report = test::checkLayout(*overlay);
            std::cout << "layout | pad import " << label.toStdString() << " | "
                      << report.widgetsChecked << " widgets | " << report.textsChecked
                      << " texts\n";
            EXPECT_TRUE(report.whole())
                << label.toStdString() << ": " << report.describe().toStdString();
            // EXPECT failures don't leave the test, so this is reached even when a check above has
            // failed.
            test::keepScreenshot(screen, QStringLiteral("pad-import-%1-%2x%3")
                                             .arg(name)
                                             .arg(size.width())
                                             .arg(size.height()));
        }
    }
}

}  // namespace
}  // namespace velmora
