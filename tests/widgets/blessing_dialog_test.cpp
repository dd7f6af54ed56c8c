#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>

#include "blessing_test_fixture.h"
#include "widgets/dialogs/blessing_modal.h"
#include "widgets/dialogs/modal_barrier.h"

namespace velmora::test {
namespace {

using ms = std::chrono::milliseconds;

struct Answer {
    const char* name;
    QString label;
    BlessingPage page;
    const char* pageObject;
};

class BlessingPageFlow : public BlessingFixture, public ::testing::WithParamInterface<Answer> {};

TEST_P(BlessingPageFlow, AnswerLeadsForwardOnlyAndFecharCloses) {
    BlessingDialog& dialog = open();
    EXPECT_EQ(dialog.width(), BlessingDialog::kWidth);
    EXPECT_EQ(dialog.state().page, BlessingPage::question);
    EXPECT_FALSE(dialog.state().copied);
    // The question must be answered: it offers no way out.
    EXPECT_EQ(buttonLabels(), (std::vector<QString>{yes(), notYet()}));
    const int questionHeight = dialog.height();

    click(GetParam().label);
    EXPECT_EQ(dialog.state().page, GetParam().page);
    ASSERT_NE(dialog.targetHeight(), questionHeight);
    // The height moves over the animation instead of jumping to the new page's height.
    EXPECT_NE(dialog.height(), dialog.targetHeight());
    settleHeight();
    EXPECT_EQ(dialog.width(), BlessingDialog::kWidth);
    EXPECT_NE(dialog.findChild<QWidget*>(QLatin1String(GetParam().pageObject)), nullptr);

    // Nothing on the answer pages leads back to the question.
    QApplication::processEvents();  // lets the old page go
    EXPECT_EQ(buttonLabels(), std::vector<QString>{close()});

    QSignalSpy finished(&dialog, &BlessingDialog::finished);
    click(close());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(m_host.findChildren<ModalBarrier*>().size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, BlessingPageFlow,
                         ::testing::Values(Answer{"Yes", QStringLiteral("SIM! 🙌"),
                                                  BlessingPage::thankYou, "thankYouPage"},
                                           Answer{"NotYet", QStringLiteral("AINDA NÃO"),
                                                  BlessingPage::suggestion, "suggestionPage"}),
                         [](const auto& answer) { return std::string(answer.param.name); });

TEST_F(BlessingFixture, EscapeOutsideClicksAndCloseRequestsAreIgnoredOnEveryPage) {
    struct Route {
        BlessingPage page;
        QString answer;  // empty: stay on the question
    };
    for (const Route& route :
         {Route{BlessingPage::question, {}}, Route{BlessingPage::thankYou, yes()},
          Route{BlessingPage::suggestion, notYet()}}) {
        SCOPED_TRACE(static_cast<int>(route.page));
        BlessingDialog& dialog = open();
        if (!route.answer.isEmpty()) click(route.answer);
        settleHeight();

        auto* barrier = m_host.findChild<ModalBarrier*>();
        ASSERT_NE(barrier, nullptr);
        EXPECT_EQ(barrier->geometry(), m_host.rect());
        // Through the window system, as a user's click outside arrives, and straight onto the
        // barrier, which must swallow it even where modality would not.
        QTest::mouseClick(m_host.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::keyClick(m_host.windowHandle(), Qt::Key_Escape);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.close());
        QApplication::processEvents();

        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.state().page, route.page);
        delete m_dialog;
    }
}

// Stands for the main screen: records the keys that reach it.
class KeyRecorder : public QWidget {
  public:
    std::vector<int> keys;

  protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

TEST_F(BlessingFixture, StaysCentredOverTheMainWindowWhenItChangesSize) {
    BlessingDialog& dialog = open();
    EXPECT_EQ(dialog.geometry().center(), m_host.rect().center());
    m_host.setGeometry(100, 50, 900, 700);  // e.g. the window settling into full screen
    EXPECT_EQ(dialog.geometry().center(), m_host.rect().center());
}

TEST_F(BlessingFixture, IsDrawnInsideTheMainWindowWithWhatIsBehindInItsCorners) {
    BlessingDialog& dialog = open();
    settleHeight();
    // A window of its own needs a compositor for its rounded corners; without one they are black.
    EXPECT_FALSE(dialog.isWindow());
    EXPECT_EQ(dialog.window(), &m_host);
    const QImage frame = m_host.grab().toImage();
    const QPoint corner = dialog.geometry().topLeft();
    const QColor behind = frame.pixelColor(corner - QPoint(3, 3));
    EXPECT_EQ(frame.pixelColor(corner), behind);
    EXPECT_NE(behind, QColor(Qt::black));
}

TEST_F(BlessingFixture, HoldsTheKeysWhileOpenAndReleasesThemWhenClosed) {
    auto* screen = new KeyRecorder;
    screen->setFocusPolicy(Qt::StrongFocus);
    m_host.setCentralWidget(screen);
    screen->setFocus();
    BlessingDialog& dialog = open();

    QTest::keyClick(m_host.windowHandle(), Qt::Key_Space);
    QTest::keyClick(m_host.windowHandle(), Qt::Key_Right);
    // Nor does a stray stage key answer the dialog: no button starts out armed.
    QTest::keyClick(m_host.windowHandle(), Qt::Key_Tab);
    QTest::keyClick(m_host.windowHandle(), Qt::Key_Space);
    QTest::keyClick(m_host.windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(screen->keys.empty());
    EXPECT_EQ(dialog.state().page, BlessingPage::question);

    click(notYet());
    click(close());
    QTest::keyClick(m_host.windowHandle(), Qt::Key_Space);
    EXPECT_EQ(screen->keys, std::vector<int>{Qt::Key_Space});
}

TEST_F(BlessingFixture, ShowsTheBuiltInQrImageAt180OnTheThankYouPage) {
    const QPixmap resource(QStringLiteral(":/assets/images/qrcode_pix.png"));
    ASSERT_FALSE(resource.isNull());
    EXPECT_EQ(resource.width(), resource.height());

    open();
    click(yes());
    auto* image = m_dialog->findChild<QLabel*>(QStringLiteral("qrImage"));
    ASSERT_NE(image, nullptr);
    const QPixmap shown = image->pixmap();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.deviceIndependentSize(), QSizeF(180, 180));
    EXPECT_EQ(image->size(), QSize(180, 180));
}

TEST_F(BlessingFixture, ShowBlessingModalReportsTheCloseOnceAndOnlyAfterFechar) {
    int closes = 0;
    QPointer<BlessingDialog> dialog = showBlessingModal(&m_host);
    ASSERT_NE(dialog, nullptr);
    QObject::connect(dialog, &BlessingDialog::finished, [&] { ++closes; });
    EXPECT_TRUE(dialog->isVisible());
    m_dialog = dialog;
    click(notYet());
    QTest::keyClick(m_host.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(closes, 0);
    click(close());
    click(close());  // a second click while the dialog goes away changes nothing
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 1000));
    m_dialog = nullptr;
    EXPECT_EQ(m_host.findChildren<ModalBarrier*>().size(), 0);
}

}  // namespace
}  // namespace velmora::test
