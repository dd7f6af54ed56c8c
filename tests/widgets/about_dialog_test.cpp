/*
 * Tests the about card and the modal layer that carries it. The card's tests read its labels and
 * measure their text with the same fonts the labels use, both standalone and opened over a screen.
 * The layer's tests send real clicks and keys and count the closed signals and the keys that reach
 * the screen beneath.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "build_settings.h"
#include "desktop/display_fonts.h"
#include "widgets/dialogs/about_dialog.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/kit/elided_label.h"

namespace velmora {
namespace {

// Records the keys that get past whatever covers it.
class KeyRecorder : public QWidget {
  public:
    int keys = 0;

  protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// A real e-mail or website can be wider than the card: it ends in an ellipsis, never mid-glyph,
// and the whole value is its tooltip.
TEST(AboutDialogTest, LongValuesAreCutCleanlyWithTheWholeInTheTooltip) {
    const QString address =
        QStringLiteral("ministerio.de.louvor.da.igreja@exemplo-muito-longo.com.br");
    ElidedLabel label(address);
    label.setFont(DisplayFonts::monospace(12, QFont::Normal));
    // Shown first, because Qt holds back the resize event of a hidden widget and the text is read
    // right after each resize.
    label.show();
    const int whole = label.sizeHint().width();
    // Two widths with room and two without; whole itself is the boundary, where nothing may be cut
    // yet.
    for (const int width : {whole + 20, whole, whole / 2, 30}) {
        label.resize(width, 20);
        const QString shown = label.text();
        if (width >= whole) {
            EXPECT_EQ(shown, address) << width;
            EXPECT_TRUE(label.toolTip().isEmpty()) << width;
            continue;
        }
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << width << " " << shown.toStdString();
        // Without the ellipsis, what remains must be an unchanged beginning of the value.
        EXPECT_TRUE(address.startsWith(shown.chopped(1))) << width;
        EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), width) << width;
        EXPECT_EQ(label.toolTip(), address) << width;
    }

    AboutDialog dialog(QDate(2027, 1, 1), {});
    dialog.show();
    const auto values = dialog.findChildren<ElidedLabel*>();
    // A fixed count keeps the loop below from passing on an empty list.
    EXPECT_EQ(values.size(), 4);
    for (const ElidedLabel* value : values)
        EXPECT_LE(value->geometry().right(), dialog.width()) << value->fullText().toStdString();
}

TEST(AboutDialogTest, ShowsTheYearOfEachOpening) {
    // One day apart across New Year: the year must follow the date passed in, not the clock.
    EXPECT_TRUE(AboutDialog::copyrightLine(QDate(2026, 12, 31)).startsWith("© 2026 "));
    EXPECT_TRUE(AboutDialog::copyrightLine(QDate(2027, 1, 1)).startsWith("© 2027 "));
    AboutDialog dialog(QDate(2027, 1, 1), {});
    const auto* line = dialog.findChild<QLabel*>("copyright");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), AboutDialog::copyrightLine(QDate(2027, 1, 1)));
    EXPECT_EQ(dialog.width(), AboutDialog::kWidth);
}

// Opened as the main screen opens it, every text of the card is whole: each line as wide as its
// font draws it fits its label, no wrapped label is cut at the foot, and every label lies inside
// the card. The licence is named in plain text, with no link to follow.
TEST(AboutDialogTest, NamesTheLicenceAndEveryTextFitsWhole) {
    QWidget screen;
    screen.resize(1280, 800);
    screen.show();
    auto* dialog = new AboutDialog(QDate(2027, 1, 1));
    ModalOverlay* overlay = ModalOverlay::open(&screen, dialog, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    // Lets pending layout work finish before any geometry is measured.
    QApplication::processEvents();

    const auto* copyright = dialog->findChild<QLabel*>("copyright");
    const auto* licence = dialog->findChild<QLabel*>("licence");
    ASSERT_NE(copyright, nullptr);
    ASSERT_NE(licence, nullptr);
    EXPECT_EQ(copyright->text(),
              QStringLiteral("© 2027 ") + QString::fromUtf8(build::kDeveloperName));
    EXPECT_EQ(licence->text(), QStringLiteral("Software livre sob a licença GPL-3.0-or-later.\n"
                                              "O código-fonte está disponível."));
    EXPECT_EQ(dialog->width(), AboutDialog::kWidth);

    // This finds the ElidedLabels too, as they are QLabels.
    const auto labels = dialog->findChildren<QLabel*>();
    ASSERT_GE(labels.size(), 12);
    for (const QLabel* label : labels) {
        const QString text = label->text();
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(text.contains(QStringLiteral("reservados")));
        EXPECT_FALSE(text.contains(QStringLiteral("<a"), Qt::CaseInsensitive));
        EXPECT_FALSE(label->openExternalLinks());
        const auto* value = qobject_cast<const ElidedLabel*>(label);
        // A shortened text would pass the width check below by its very nature, so it is first
        // compared with the full value.
        if (value) {
            EXPECT_EQ(text, value->fullText()) << "cut although the card has room";
        }
        const QFontMetrics metrics(label->font());
        // Each line is measured alone; the licence text has two, and measuring them as one string
        // would give too large a width.
        for (const QString& line : text.split(QLatin1Char('\n')))
            EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width())
                << line.toStdString();
        // A wrapped label can fit in width and still lose its last line, so its height is compared
        // with what it needs at this width.
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        }
        EXPECT_TRUE(dialog->rect().contains(label->geometry())) << "outside the card";
    }
    overlay->dismiss();
}

// Runs once per way of closing, each time with a fresh screen and key counter.
TEST(ModalOverlayTest, AboutClosesOnFecharOrAClickOutsideAndHoldsTheKeysMeanwhile) {
    for (const bool useButton : {true, false}) {
        KeyRecorder screen;
        screen.resize(1280, 800);
        screen.show();
        screen.activateWindow();
        // Focus exists only in an active window, and the key checks depend on it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
        auto* dialog = new AboutDialog(QDate::currentDate());
        int closed = 0;
        ModalOverlay* overlay = ModalOverlay::open(&screen, dialog, true);
        // The card only announces the choice; this connection is what makes its button close the
        // layer.
        QObject::connect(dialog, &AboutDialog::closeChosen, overlay, &ModalOverlay::dismiss);
        QObject::connect(overlay, &ModalOverlay::closed, [&] { ++closed; });
        QApplication::processEvents();

        // The layer must take the focus from the screen on opening. Qt passes an ignored key on to
        // the parent widget, so a zero count below means the layer consumed both keys.
        ASSERT_EQ(QApplication::focusWidget(), overlay);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        EXPECT_EQ(screen.keys, 0);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(20, 20));  // inside: stays open
        EXPECT_EQ(closed, 0);

        if (useButton) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        } else {
            // The corner of the layer, well away from the centred card.
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
        }
        EXPECT_EQ(closed, 1);
        QApplication::processEvents();
        QTest::keyClick(&screen, Qt::Key_Space);
        // Exactly one: the keys work again, and the two held earlier were not delivered late.
        EXPECT_EQ(screen.keys, 1);
    }
}

// Passing false to open() turns off both ways out that a user has; only dismiss() from code still
// closes the layer.
TEST(ModalOverlayTest, AnUndismissibleLayerIgnoresOutsideClicksAndEscape) {
    QWidget screen;
    screen.resize(800, 600);
    screen.show();
    auto* content = new QWidget;
    content->setFixedSize(200, 100);
    int closed = 0;
    auto* overlay = ModalOverlay::open(&screen, content, false);
    QObject::connect(overlay, &ModalOverlay::closed, [&] { ++closed; });
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(overlay, Qt::Key_Escape);
    EXPECT_EQ(closed, 0);
    // Content of 200 x 100 centred in 800 x 600 starts at (300, 250), so both centres are (399,
    // 299) in QRect's integer arithmetic.
    EXPECT_EQ(content->geometry().center(), screen.rect().center());
    overlay->dismiss();
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace velmora
