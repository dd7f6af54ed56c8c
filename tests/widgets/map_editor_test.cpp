#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <cmath>
#include <string>
#include <vector>

#include "audio/click_map_timeline.h"
#include "models/klick_tempo_map.h"
#include "models/section_click_map.h"
#include "setlist_test_songs.h"
#include "widget_test_env.h"
#include "widgets/dialogs/map_editor.h"
#include "widgets/dialogs/map_text_box.h"
#include "widgets/dialogs/section_fields.h"
#include "widgets/setlist/map_length.h"

namespace velmora {
namespace {

using Sections = std::vector<SongSection>;

// Six sections: two plain, an unnamed gradual change, one in 3/4, one in 7/8, and a slowing end.
const QString kSongMap = QStringLiteral(
    "intro:   2 120\n"
    "verso1:  4 120\n"
    "         2 120-140\n"
    "refrao1: 4 3/4 140\n"
    "ponte1:  2 7/8 100\n"
    "final:   2 140-80\n");

SongSection section(std::string name, std::int64_t bars, Metre metre, std::int64_t bpm,
                    std::optional<std::int64_t> bpmEnd = std::nullopt, BeatGroups groups = {},
                    bool vamp = false) {
    SongSection s;
    s.name = std::move(name);
    s.bars = bars;
    s.metre = metre;
    s.beatGroups = std::move(groups);
    s.bpm = bpm;
    s.bpmEnd = bpmEnd;
    s.vamp = vamp;
    return s;
}

Sections songMapSections() {
    return {section("intro", 2, Metre::fourFour, 120),
            section("verso1", 4, Metre::fourFour, 120),
            section("", 2, Metre::fourFour, 120, 140),
            section("refrao1", 4, Metre::threeFour, 140),
            section("ponte1", 2, Metre::sevenEight, 100),
            section("final", 2, Metre::fourFour, 140, 80)};
}

template <typename T>
T* child(QWidget& parent, const char* name) {
    return parent.findChild<T*>(QString::fromLatin1(name));
}

class MapEditorTest : public test::WidgetTest {
  protected:
    void press(MapEditor& editor, const char* button) {
        QPushButton* found = child<QPushButton>(editor, button);
        ASSERT_NE(found, nullptr) << button;
        ASSERT_TRUE(found->isEnabled()) << button;
        test::click(found);
    }

    // "Colar mapa", the text put in the box as a paste would, then "Aplicar".
    void paste(MapEditor& editor, const QString& text) {
        press(editor, "pasteMapButton");
        ASSERT_TRUE(editor.showsText());
        editor.textBox()->textField()->setPlainText(text);
        press(editor, "applyMapButton");
    }

    QStringList rows(const MapEditor& editor) {
        QStringList texts;
        for (int i = 0; i < editor.sectionList()->count(); ++i)
            texts << editor.sectionList()->item(i)->text();
        return texts;
    }
};

TEST_F(MapEditorTest, APastedTempoMapBecomesItsSectionsAndCanBeCopiedBack) {
    MapEditor editor({}, {});
    editor.show();
    QSignalSpy changes(&editor, &MapEditor::sectionsChanged);
    EXPECT_EQ(editor.lengthText(), QStringLiteral("Sem mapa"));
    EXPECT_FALSE(editor.fields()->isEnabled()) << "nothing to edit without a section";

    paste(editor, kSongMap);
    EXPECT_EQ(editor.sections(), songMapSections());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(editor.showsText()) << "back to the list once the map read";
    EXPECT_EQ(rows(editor), QStringList({"1  intro  2×4/4  120", "2  verso1  4×4/4  120",
                                         "3  —  2×4/4  120→140", "4  refrao1  4×3/4  140",
                                         "5  ponte1  2×7/8  100", "6  final  2×4/4  140→80"}));
    EXPECT_EQ(editor.sectionList()->currentRow(), 0);
    EXPECT_EQ(editor.fields()->nameBox()->currentText(), QStringLiteral("intro"));

    // Shown again as text, the map reads back the same; "Copiar" hands that text on.
    press(editor, "pasteMapButton");
    const QString shown = editor.textBox()->textField()->toPlainText();
    EXPECT_EQ(KlickTempoMap::read(shown.toStdString()).sections, songMapSections());
    press(editor, "copyMapButton");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shown);
    press(editor, "backButton");
    EXPECT_FALSE(editor.showsText());
    EXPECT_EQ(changes.count(), 1) << "looking and copying change nothing";

    // An empty box takes the map away: a plain song again.
    paste(editor, QString());
    EXPECT_TRUE(editor.sections().empty());
    EXPECT_EQ(editor.sectionList()->count(), 0);
    EXPECT_EQ(editor.lengthText(), QStringLiteral("Sem mapa"));
}

TEST_F(MapEditorTest, ALineThatDoesNotReadIsNamedAndChangesNothing) {
    struct Case {
        const char* text;
        const char* shown;  // how the error line starts
    };
    const std::vector<Case> cases = {
        {"intro: 2 120\nverso: 4 120\nrefrao: 4 3/4 300\n", "Linha 3: o andamento deve ser"},
        {"# a comment\n\nponte: 2 11/8 100\n", "Linha 3: a fórmula 11/8 não é uma"},
        {"intro 2 120\n", "Linha 1: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MapEditor editor(songMapSections(), {});
        editor.show();
        QSignalSpy changes(&editor, &MapEditor::sectionsChanged);
        paste(editor, QString::fromUtf8(c.text));
        EXPECT_TRUE(editor.textBox()->errorText().startsWith(QString::fromUtf8(c.shown)))
            << editor.textBox()->errorText().toStdString();
        EXPECT_TRUE(child<QLabel>(editor, "mapError")->isVisible());
        EXPECT_EQ(editor.sections(), songMapSections());
        EXPECT_EQ(changes.count(), 0);
        EXPECT_TRUE(editor.showsText()) << "the text stays to be put right";
        EXPECT_EQ(editor.textBox()->textField()->toPlainText(), QString::fromUtf8(c.text));
        // Going back leaves the map as it was.
        press(editor, "backButton");
        EXPECT_EQ(rows(editor).size(), 6);
    }
}

TEST_F(MapEditorTest, AddRemoveMoveAndEditMakeTheSections) {
    MapEditor editor({}, {.bpm = 96, .metre = Metre::sixEight, .beatGroups = {3, 3}});
    editor.show();
    SectionFields& fields = *editor.fields();

    // The first section starts from the song's own tempo and metre.
    press(editor, "addSectionButton");
    EXPECT_EQ(editor.sections(), (Sections{section("", 4, Metre::sixEight, 96)}));
    EXPECT_FALSE(child<QPushButton>(editor, "moveUpButton")->isEnabled());

    // A name picked from the list, then one typed; bars, an end tempo and a vamp.
    fields.nameBox()->setCurrentIndex(fields.nameBox()->findText(QStringLiteral("Refrão 2")));
    EXPECT_EQ(editor.sections()[0].name, "Refrão 2");
    fields.nameBox()->lineEdit()->clear();
    QTest::keyClicks(fields.nameBox()->lineEdit(), QStringLiteral("Abertura"));
    fields.barsField()->setValue(8);
    fields.bpmEndField()->setValue(104);
    fields.vampBox()->setChecked(true);
    EXPECT_EQ(editor.sections(),
              (Sections{section("Abertura", 8, Metre::sixEight, 96, 104, {}, true)}));
    EXPECT_EQ(rows(editor), QStringList({"1  Abertura  8×6/8  96→104  VAMP"}));

    // The next section goes on from where the chosen one ends; a metre with a choice of groups.
    press(editor, "addSectionButton");
    EXPECT_EQ(editor.sectionList()->currentRow(), 1);
    EXPECT_EQ(editor.sections()[1], section("", 8, Metre::sixEight, 104));
    EXPECT_FALSE(fields.groupsList()->isEnabled()) << "6/8 groups only one way";
    fields.metreList()->setCurrentIndex(static_cast<int>(Metre::sevenEight));
    ASSERT_TRUE(fields.groupsList()->isEnabled());
    EXPECT_EQ(fields.groupsList()->currentText(), QStringLiteral("2+2+3"));
    EXPECT_TRUE(editor.sections()[1].beatGroups.empty()) << "the metre's own grouping";
    fields.groupsList()->setCurrentIndex(fields.groupsList()->findText(QStringLiteral("3+2+2")));
    EXPECT_EQ(editor.sections()[1].beatGroups, (BeatGroups{3, 2, 2}));
    fields.bpmField()->setValue(140);
    fields.bpmEndField()->setValue(fields.bpmEndField()->minimum());
    EXPECT_EQ(fields.bpmEndField()->text(), QStringLiteral("—"));
    EXPECT_EQ(editor.sections()[1].bpmEnd, std::nullopt) << "\"—\": the tempo stays";
    const SongSection seven = section("", 8, Metre::sevenEight, 140, std::nullopt, {3, 2, 2});
    EXPECT_EQ(editor.sections()[1], seven);

    // Moved up, the section and the choice go together; the fields show the chosen one.
    press(editor, "moveUpButton");
    EXPECT_EQ(editor.sections()[0], seven);
    EXPECT_EQ(editor.sectionList()->currentRow(), 0);
    EXPECT_EQ(fields.bpmField()->value(), 140);
    EXPECT_FALSE(child<QPushButton>(editor, "moveUpButton")->isEnabled());
    press(editor, "moveDownButton");
    EXPECT_EQ(editor.sections()[1], seven);

    // Removing the chosen one leaves the other; removing that leaves a plain song.
    press(editor, "removeSectionButton");
    ASSERT_EQ(editor.sections().size(), 1U);
    EXPECT_EQ(editor.sections()[0].name, "Abertura");
    EXPECT_EQ(editor.sectionList()->currentRow(), 0);
    press(editor, "removeSectionButton");
    EXPECT_TRUE(editor.sections().empty());
    EXPECT_FALSE(child<QPushButton>(editor, "removeSectionButton")->isEnabled());
}

TEST_F(MapEditorTest, ANameStopsAtFortyCharacters) {
    MapEditor editor({section("Intro", 2, Metre::fourFour, 120)}, {});
    editor.show();
    QLineEdit* name = editor.fields()->nameBox()->lineEdit();
    name->clear();
    name->insert(QString(50, QChar(0x00E3)));  // pasted; "ã" is two bytes in UTF-8
    EXPECT_EQ(QString::fromStdString(editor.sections()[0].name), QString(40, QChar(0x00E3)));
}

// Each section's clicks at its tempo: a steady section n beats of 60/bpm s, a gradual change
// from a to b over n clicks 60 n / (b - a) ln(b / a) s; 7/8 clicks eighths at twice the tempo.
TEST_F(MapEditorTest, TheMapLastsAsLongAsTheClickTakesToPlayIt) {
    const double ramp = 60.0 * 8 / 20 * std::log(140.0 / 120.0);
    const double slowing = 60.0 * 8 / -60 * std::log(80.0 / 140.0);
    const double expected = 4.0 + 8.0 + ramp + 12 * 60.0 / 140 + 14 * 60.0 / 200 + slowing;

    MapEditor editor({}, {});
    editor.show();
    paste(editor, kSongMap);
    EXPECT_NEAR(mapLengthSeconds(editor.sections()), expected, 1e-4);
    EXPECT_EQ(editor.lengthText(), QStringLiteral("Duração 0:30"));

    // The same as the click's own timeline lays the map out at the engine's rate.
    constexpr std::uint32_t kRate = 44100;
    const std::vector<ClickMapSection> played = clickMapSections(editor.sections());
    const ClickMapTimeline timeline(played, kRate, 0);
    ASSERT_TRUE(timeline.endFrame().has_value());
    EXPECT_NEAR(mapLengthSeconds(editor.sections()),
                static_cast<double>(*timeline.endFrame()) / kRate, 1.0 / kRate);

    // A vamp counts once; editing a section moves the shown length with it.
    editor.sectionList()->setCurrentRow(4);
    editor.fields()->vampBox()->setChecked(true);
    EXPECT_NEAR(mapLengthSeconds(editor.sections()), expected, 1e-4);
    editor.fields()->barsField()->setValue(2 + 60);  // 60 more bars of 7/8 at 100: 126 s
    EXPECT_EQ(editor.lengthText(), QStringLiteral("Duração 2:36"));
}

TEST(MapLength, MinutesAndSecondsAsACardShowsThem) {
    const std::vector<std::pair<double, const char*>> cases = {
        {0, "0:00"},     {29.49, "0:29"},   {29.5, "0:30"},     {59.6, "1:00"},
        {222.0, "3:42"}, {3599.4, "59:59"}, {3725.0, "1:02:05"}};
    for (const auto& [seconds, shown] : cases)
        EXPECT_EQ(minutesAndSeconds(seconds), QString::fromLatin1(shown)) << seconds;
    EXPECT_EQ(mapLengthSeconds({}), 0.0);
}

}  // namespace
}  // namespace velmora
