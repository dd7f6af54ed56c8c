#include <QMouseEvent>
#include <memory>

#include "widget_test_env.h"
#include "widgets/kit/ridi_nav_button.h"

namespace velmora {
namespace {

// Counts the presses that reach it, so a key that lets a click through is seen.
class PressCounter : public QWidget {
  public:
    int presses = 0;

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

class TapWidgetTest : public test::WidgetTest {
  protected:
    void SetUp() override {
        m_parent.resize(80, 80);
        m_key = new RidiNavButton(BarIcon::plus, true, &m_parent);
        showAndWait(m_parent);
    }

    void click() { QTest::mouseClick(m_key, Qt::LeftButton, {}, m_key->rect().center()); }
    bool showsHand() const {
        return m_key->testAttribute(Qt::WA_SetCursor) &&
               m_key->cursor().shape() == Qt::PointingHandCursor;
    }

    PressCounter m_parent;
    RidiNavButton* m_key = nullptr;
    int m_taps = 0;
};

// The key takes clicks and shows the hand only while tapped() has a receiver, however that
// receiver goes away: disconnected, or destroyed itself.
TEST_F(TapWidgetTest, TakesClicksAndShowsTheHandOnlyWhileSomethingListens) {
    click();
    EXPECT_EQ(m_parent.presses, 1) << "unheard, the click belongs to the parent";
    EXPECT_FALSE(showsHand());

    const auto connection = QObject::connect(m_key, &TapWidget::tapped, [this] { ++m_taps; });
    EXPECT_TRUE(showsHand());
    click();
    EXPECT_EQ(m_taps, 1);
    EXPECT_EQ(m_parent.presses, 1);

    QObject::disconnect(connection);
    QApplication::processEvents();
    EXPECT_FALSE(showsHand());
    click();
    EXPECT_EQ(m_parent.presses, 2);

    auto receiver = std::make_unique<QObject>();
    QObject::connect(m_key, &TapWidget::tapped, receiver.get(), [this] { ++m_taps; });
    EXPECT_TRUE(showsHand());
    receiver.reset();
    QApplication::processEvents();
    EXPECT_FALSE(showsHand());
    click();
    EXPECT_EQ(m_taps, 1);
    EXPECT_EQ(m_parent.presses, 3);
}

}  // namespace
}  // namespace velmora
