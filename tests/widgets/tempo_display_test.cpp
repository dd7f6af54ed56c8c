#include <QFontMetrics>
#include <QLineEdit>
#include <string>
#include <vector>

#include "widget_test_env.h"
#include "widgets/metronome/metronome_panel.h"
#include "widgets/metronome/tempo_display.h"

namespace velmora {
namespace {

// The metronome panel in a stand-in main screen that takes every proposed tempo at once, as the
// home screen does, so the tempo field is recreated under the typing hand.
class TempoFieldTest : public test::WidgetTest {
  protected:
    test::KeyHolder holder;
    MetronomePanel* panel = nullptr;
    std::vector<std::int64_t> applied;

    void SetUp() override {
        AppConfig config;
        config.bpm = 68;
        panel = new MetronomePanel({config, false, std::nullopt}, &holder);
        QObject::connect(panel, &MetronomePanel::configProposed, [this](const AppConfig& c) {
            applied.push_back(c.bpm);
            panel->setInputs({c, false, std::nullopt});
        });
        panel->setGeometry(10, 10, 300, 640);
        holder.resize(320, 660);
        showAndWait(holder);
        holder.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&holder));
        holder.setFocus();
    }

    QLineEdit* field() const { return panel->tempoField(); }

    // Where the digits of the shown tempo start and end in the field (they are centred).
    std::pair<int, int> textSpan() const {
        const int advance = field()->fontMetrics().horizontalAdvance(field()->text());
        const int left = (field()->width() - advance) / 2;
        return {left, left + advance};
    }

    // Key by key to whatever has the focus then, as a keyboard does.
    static void type(const char* keys) {
        for (const char* key = keys; *key; ++key)
            QTest::keyClick(QApplication::focusWidget(), *key);
    }
};

// Wherever the click lands, on the digits or beside them, the digits typed next are the tempo.
TEST_F(TempoFieldTest, AClickSelectsTheTempoSoTypingReplacesIt) {
    const auto [textLeft, textRight] = textSpan();
    const int middle = field()->height() / 2;
    const struct {
        const char* where;
        QPoint at;
    } clicks[] = {
        {"left edge", {1, middle}},
        {"before the digits", {textLeft + 1, middle}},
        {"between the digits", {(textLeft + textRight) / 2, middle}},
        {"after the digits", {textRight - 1, middle}},
        {"right edge", {field()->width() - 2, middle}},
    };
    std::int64_t expected = 72;
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(holder.hasFocus()) << "the last tempo did not hand the keys back";
        applied.clear();
        QTest::mouseClick(field(), Qt::LeftButton, {}, c.at);
        EXPECT_EQ(field()->selectedText(), field()->text());
        const std::string digits = std::to_string(expected);
        type(digits.c_str());
        EXPECT_EQ(applied, std::vector<std::int64_t>{expected});
        EXPECT_EQ(field()->text(), QString::fromStdString(digits));
        ++expected;  // each time a new tempo, so the field's text shows which one took
    }
}

TEST_F(TempoFieldTest, ADragKeepsTheStretchItSelected) {
    const int textLeft = textSpan().first;
    const int middle = field()->height() / 2;
    // From beside the digits to just past the first one: the boundary after "6" is the nearest.
    const int afterFirstDigit = textLeft + field()->fontMetrics().horizontalAdvance('6') + 2;
    QTest::mousePress(field(), Qt::LeftButton, {}, QPoint(1, middle));
    QTest::mouseMove(field(), QPoint(afterFirstDigit, middle));
    QTest::mouseRelease(field(), Qt::LeftButton, {}, QPoint(afterFirstDigit, middle));
    EXPECT_EQ(field()->selectedText(), QStringLiteral("6"));
    type("9");
    EXPECT_EQ(field()->text(), QStringLiteral("98")) << "the typed digit replaced the selection";
    EXPECT_EQ(applied, std::vector<std::int64_t>{98});
}

TEST_F(TempoFieldTest, TabSelectsButARecreatedFieldKeepsTheCursorAtTheEnd) {
    field()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(field()->selectedText(), QStringLiteral("68"));

    // Typing "1" leaves an unfinished tempo with the keys; a tempo arriving from elsewhere then
    // recreates the field, which must not select: the musician may be typing on.
    QTest::mouseClick(field(), Qt::LeftButton);
    type("1");
    ASSERT_TRUE(field()->hasFocus());
    AppConfig config;
    config.bpm = 70;
    panel->setInputs({config, false, std::nullopt});
    ASSERT_TRUE(field()->hasFocus());
    EXPECT_FALSE(field()->hasSelectedText());
    EXPECT_EQ(field()->cursorPosition(), 2);
}

}  // namespace
}  // namespace velmora
