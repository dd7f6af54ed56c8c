/*
 * Tests the dialog that asks for a song name, placed in a modal overlay above a small screen
 * widget. The fixture records saved names, cancellations and closings separately, because the
 * dialog only reports a choice while closing belongs to the overlay and its owner. The cases cover
 * the summary lines, keyboard focus, rejection of blank names, trimming, and the difference
 * between the cancel button and a click outside.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "setlist_test_songs.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/dialogs/save_song_modal.h"

namespace velmora {
namespace {

// The dialog in its overlay over a small screen, reporting what it hands on.
class SaveSongModalTest : public ::testing::Test {
  protected:
    void open(const AppConfig& config = {}) {
        m_screen.resize(640, 400);
        m_screen.show();
        m_screen.activateWindow();
        // Keyboard focus exists only in an active window, and the tests send keys to the widget
        // that has the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_screen));
        m_modal = new SaveSongModal(config, test::testNotes());
        QObject::connect(m_modal, &SaveSongModal::saveChosen,
                         [this](const std::string& name) { m_saved.push_back(name); });
        QObject::connect(m_modal, &SaveSongModal::cancelChosen, [this] { ++m_cancels; });
        m_overlay = ModalOverlay::open(&m_screen, m_modal, true);
        QObject::connect(m_overlay, &ModalOverlay::closed, [this] { ++m_closed; });
    }
    QLineEdit* field() { return m_modal->findChild<QLineEdit*>(QStringLiteral("nameField")); }
    void press(const char* button) {
        test::click(m_modal->findChild<QPushButton*>(QString::fromLatin1(button)));
    }
    QStringList shownSummary() {
        QStringList lines;
        for (QLabel* line : m_modal->findChildren<QLabel*>(QStringLiteral("detailLine"))) {
            lines << line->text();
        }
        return lines;
    }

    // Counts the keys that get past the dialog.
    class Screen : public QWidget {
      public:
        // A key event that a child widget ignores passes on to its parent, so a key leaking
        // through the overlay ends up in this count.
        int keys = 0;

      protected:
        void keyPressEvent(QKeyEvent*) override { ++keys; }
    };

    Screen m_screen;
    // QPointer turns null when Qt deletes the object, so a closed dialog or overlay leaves no
    // dangling pointer here.
    QPointer<SaveSongModal> m_modal;
    QPointer<ModalOverlay> m_overlay;
    std::vector<std::string> m_saved;
    int m_cancels = 0;
    int m_closed = 0;
};

TEST_F(SaveSongModalTest, SummarisesTheConfiguration) {
    // Starts from the default configuration, so a case spells out only the fields in which it
    // differs.
    const auto configWith = [](auto change) {
        AppConfig config;
        change(config);
        return config;
    };
    // The note line shows a label and not the id: "Db" appears as "C#" while "Gb" appears
    // unchanged, and a configuration without a note gives a dash.
    const struct {
        AppConfig config;
        QStringList lines;
    } cases[] = {
        {AppConfig{}, {"BPM: 68 · 4/4", "Compasso: Sem acento · MET:L+R PAD:L+R", "Nota: —"}},
        {configWith([](AppConfig& c) {
             c.bpm = 72;
             c.time68 = true;
             c.accent = true;
             c.metChannel = OutputChannel::ch1;
             c.padChannel = OutputChannel::ch2;
             c.noteId = "Db";
         }),
         {"BPM: 72 · 6/8", "Compasso: Acentuacao · MET:CH 1 PAD:CH 2", "Nota: C#"}},
        {configWith([](AppConfig& c) { c.noteId = "Gb"; }),
         {"BPM: 68 · 4/4", "Compasso: Sem acento · MET:L+R PAD:L+R", "Nota: Gb"}},
    };
    for (const auto& c : cases) {
        open(c.config);
        EXPECT_EQ(shownSummary(), c.lines);
        // The screen is shared by the cases, so each overlay is dismissed before the next one
        // opens on it.
        m_overlay->dismiss();
    }
}

// Opened as the main screen opens it, the dialog's first keys are the name; keys the field has no
// use for still stop at the layer, and Escape still closes it.
TEST_F(SaveSongModalTest, OpensEmptyWithTheTypingGoingIntoTheName) {
    open();
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_EQ(field()->placeholderText(), "Nome da musica");
    // Must hold before going on, because the key presses below are sent to whatever widget has the
    // focus.
    ASSERT_EQ(QApplication::focusWidget(), field());
    QTest::keyClicks(QApplication::focusWidget(), "Ensaio 2");
    EXPECT_EQ(field()->text(), "Ensaio 2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    EXPECT_EQ(m_screen.keys, 0);
    // Closing with Escape is neither a save nor a cancel: only the overlay's `closed` fires.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(m_closed, 1);
    EXPECT_TRUE(m_saved.empty());
    EXPECT_EQ(m_cancels, 0);
}

TEST_F(SaveSongModalTest, BlankNamesReportNothing) {
    open();
    for (const char* blank : {"", "  ", " \t "}) {
        // Both ways of submitting, the button and the Return key, are tried on each blank text.
        field()->setText(QString::fromLatin1(blank));
        press("saveButton");
        QTest::keyClick(field(), Qt::Key_Return);
    }
    EXPECT_TRUE(m_saved.empty());
    EXPECT_EQ(m_cancels, 0);
    EXPECT_EQ(m_closed, 0);
}

TEST_F(SaveSongModalTest, SalvarAndEnterPassTheTrimmedName) {
    open();
    // Only the ends are trimmed; the two spaces inside the name survive.
    field()->setText(QStringLiteral("  Minha  musica  "));
    press("saveButton");
    // The first save left the dialog open, so the same field can submit a second name. Key_Enter
    // is the keypad key, while Key_Return is the one tried with blank names.
    field()->setText(QStringLiteral("\tOutra "));
    QTest::keyClick(field(), Qt::Key_Enter);
    EXPECT_EQ(m_saved, (std::vector<std::string>{"Minha  musica", "Outra"}));
    // Closing after a save is the owner's decision.
    EXPECT_EQ(m_closed, 0);
}

TEST_F(SaveSongModalTest, CancelReportsAndClickOutsideClosesSilently) {
    open();
    field()->setText(QStringLiteral("Rascunho"));
    // The button only reports; the overlay stays up, which is why it can still be clicked below.
    press("cancelButton");
    EXPECT_EQ(m_cancels, 1);
    EXPECT_EQ(m_closed, 0);

    // (5, 5) is in the corner of the overlay, away from the dialog.
    QTest::mouseClick(m_overlay, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(m_closed, 1);
    EXPECT_EQ(m_cancels, 1);
    EXPECT_TRUE(m_saved.empty());
}

}  // namespace
}  // namespace velmora
