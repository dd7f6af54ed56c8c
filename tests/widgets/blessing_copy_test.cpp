/*
 * Tests copying from the blessing dialog: the donation key, with a confirmation inside the dialog,
 * and the e-mail address, with a notice at the bottom of the host window. Most tests move a manual
 * clock, so they can check the millisecond before a deadline and the deadline itself without
 * waiting. One test uses real timers and the real entry function instead. Together they pin down
 * two different rules for repeated clicks: the key's earliest timer ends the confirmation, while a
 * new notice starts its time afresh.
 */
#include <QApplication>
#include <QClipboard>
#include <QLabel>

#include "app/velmora_theme.h"
#include "blessing_test_fixture.h"
#include "widgets/dialogs/blessing_modal.h"
#include "widgets/dialogs/transient_notice.h"

namespace velmora::test {
namespace {

using ms = std::chrono::milliseconds;
const QColor kGreen = QColor::fromRgba(0xFF22DD44);

// Adds checks that read the confirmation from the dialog's state and its widgets together, so the
// two can't drift apart unnoticed.
class BlessingCopy : public BlessingFixture {
  protected:
    // Looked up on each call, because a test may replace the dialog halfway through.
    QLabel* copiedNotice() const {
        return m_dialog->findChild<QLabel*>(QStringLiteral("copiedNotice"));
    }
    // isVisibleTo asks about the label relative to the dialog, so the answer doesn't depend on the
    // dialog itself being on screen.
    bool confirmationShown() const {
        return m_dialog->state().copied && copiedNotice()->isVisibleTo(m_dialog) &&
               keyBox()->trailingSymbol() == Symbol::check && keyBox()->trailingColour() == kGreen;
    }
    // Not simply the opposite of confirmationShown: a confirmation cleared only in part fails both
    // checks.
    bool confirmationGone() const {
        return !m_dialog->state().copied && !copiedNotice()->isVisibleTo(m_dialog) &&
               keyBox()->trailingSymbol() == Symbol::copy;
    }
    // Puts a known other text in place, so that finding the key or address later proves that the
    // click copied it.
    void clearClipboard() { QGuiApplication::clipboard()->setText(QStringLiteral("before")); }
};

TEST_F(BlessingCopy, KeyClicksEachStartTheirOwnTimerAndTheEarliestClearsTheConfirmation) {
    open();
    click(yes());
    clearClipboard();
    EXPECT_TRUE(confirmationGone());
    EXPECT_EQ(copiedNotice()->text(), QStringLiteral("Chave copiada!"));

    QTest::mouseClick(keyBox(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), testSettings().donationKey);
    EXPECT_TRUE(confirmationShown());
    settleHeight();  // the confirmation line makes room for itself

    // The first click's timer is due at 2000 ms and the second's, started at 1500 ms, at 3500 ms.
    // The steps below stop at 1999, 2000 and 3500 ms.
    m_clock.advance(ms(1500));
    QTest::mouseClick(keyBox(), Qt::LeftButton);
    EXPECT_TRUE(confirmationShown());
    // Two pending tasks show that the second click added a timer and didn't replace the first.
    EXPECT_EQ(m_clock.pending(), 2u);

    m_clock.advance(ms(499));  // 1.999 s after the first click
    EXPECT_TRUE(confirmationShown());
    m_clock.advance(ms(1));  // 2 s after the first click, although the second was more recent
    EXPECT_TRUE(confirmationGone());
    m_clock.advance(ms(1500));  // the second click's timer finds nothing left to clear
    EXPECT_TRUE(confirmationGone());
    EXPECT_EQ(m_clock.pending(), 0u);
    EXPECT_TRUE(m_dialog->isVisible());
    // Clearing the confirmation leaves the clipboard alone.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), testSettings().donationKey);
}

TEST_F(BlessingCopy, ATimerFiringAfterCloseChangesNothing) {
    open();
    click(yes());
    QTest::mouseClick(keyBox(), Qt::LeftButton);
    click(close());
    ASSERT_FALSE(m_dialog->isVisible());

    m_clock.advance(ms(2000));  // closed but not yet destroyed
    // Still set although the two seconds are over: the timer ran and left the closed dialog's
    // state as it was.
    EXPECT_TRUE(m_dialog->state().copied);

    QTest::mouseClick(keyBox(), Qt::LeftButton);  // a late click cannot reopen anything either
    delete m_dialog;
    m_clock.advance(ms(2000));  // destroyed: the guard drops the task
    EXPECT_EQ(m_clock.pending(), 0u);
}

TEST(BlessingCopyRealTime, TheRealEntryDropsItsPendingTimerAfterClose) {
    QMainWindow host;
    host.resize(1280, 800);
    host.show();
    // A QPointer turns null when the dialog is destroyed, which is how the test notices the
    // deletion.
    QPointer<BlessingDialog> dialog = showBlessingModal(&host);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    for (auto* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->text() == QStringLiteral("SIM! 🙌")) QTest::mouseClick(button, Qt::LeftButton);
    }
    auto* keyBox = dialog->findChild<CopyableText*>(QStringLiteral("donationKeyBox"));
    ASSERT_NE(keyBox, nullptr);
    QTest::mouseClick(keyBox, Qt::LeftButton);
    // No settings are passed to the real entry, so the key expected here is the one built into the
    // program.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(build::kDonationKey));
    for (auto* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->text() == QStringLiteral("FECHAR") && button->isVisibleTo(dialog)) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    // qWaitFor keeps handling events, including the deferred deletions that a plain sleep would
    // leave waiting.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 1000));
    // The real timer is never cancelled: let it fire into the deleted dialog.
    QTest::qWait(static_cast<int>(BlessingDialog::kConfirmationDuration.count()) + 200);
    // Getting this far is the real check, as a timer that touched the deleted dialog could have
    // crashed the program.
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(BlessingCopy, ALongKeyIsCutOnOneLineButCopiedWhole) {
    BlessingSettings settings = testSettings();
    // 124 characters with a distinct ending, so a cut shows as the missing "END".
    settings.donationKey = QString(120, QLatin1Char('7')) + QStringLiteral("-END");
    open(settings);
    click(yes());
    settleHeight();
    const int boxHeight = keyBox()->height();

    const QString shown = keyBox()->shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("END")));
    EXPECT_LE(keyBox()->width(), BlessingDialog::kWidth);
    EXPECT_EQ(keyBox()->height(), boxHeight);

    QTest::mouseClick(keyBox(), Qt::LeftButton);
    // The clipboard must receive the full setting, not the shortened text on show.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), settings.donationKey);

    // The ordinary key fits whole.
    delete m_dialog;
    open();
    click(yes());
    settleHeight();
    EXPECT_EQ(keyBox()->shownText(), testSettings().donationKey);
}

TEST_F(BlessingCopy, EmailChipCopiesTheAddressAndShowsANoticeAtTheBottomForTwoSeconds) {
    open();
    click(notYet());
    settleHeight();
    clearClipboard();
    const auto notices = [this] {
        std::vector<TransientNotice*> shown;
        // Notices are children of the main window, not of the dialog. Hidden ones are skipped, so
        // only what a user would see is counted.
        for (auto* notice : m_host.findChildren<TransientNotice*>()) {
            if (notice->isVisible()) shown.push_back(notice);
        }
        return shown;
    };
    // Advancing the manual clock runs no event loop, so objects waiting for deferred deletion are
    // removed here by hand.
    const auto dropDeleted = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    QTest::mouseClick(emailChip(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ana@example.org"));
    // An assertion rather than an expectation, because front() on an empty list would be
    // undefined.
    ASSERT_EQ(notices().size(), 1u);
    TransientNotice* notice = notices().front();
    EXPECT_EQ(notice->text(), QStringLiteral("Email copiado!"));
    EXPECT_EQ(notice->background(), theme::kAccentRed);
    EXPECT_EQ(notice->geometry().bottom(), m_host.rect().bottom());
    EXPECT_EQ(notice->width(), m_host.width());

    m_clock.advance(ms(1999));
    dropDeleted();
    EXPECT_EQ(notices().size(), 1u);
    m_clock.advance(ms(1));
    dropDeleted();
    EXPECT_TRUE(notices().empty());

    // A second copy while a notice shows replaces it and gets its own full two seconds.
    QTest::mouseClick(emailChip(), Qt::LeftButton);
    m_clock.advance(ms(1500));
    QTest::mouseClick(emailChip(), Qt::LeftButton);
    // 2000 ms after the first of these two clicks: its timer must not take the replacement away.
    // The replacement, started at 1500 ms, lasts until 3500 ms.
    m_clock.advance(ms(500));
    dropDeleted();
    EXPECT_EQ(notices().size(), 1u);
    m_clock.advance(ms(1500));
    dropDeleted();
    EXPECT_TRUE(notices().empty());
    // The notice comes and goes without closing the dialog or changing its page.
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->state().page, BlessingPage::suggestion);
}

}  // namespace
}  // namespace velmora::test
