/*
 * Checks the text form of a song's section map in both directions: read turns lines of label,
 * bars, metre, tempo, pattern and volume into sections, and write produces text that read takes
 * back. What the line syntax has no field for, such as an exact name or a vamp, travels in the
 * trailing comment. A refused text yields an error with a line number and a reason but no
 * sections, so the tests look at the error before they compare sections.
 */
#include "models/klick_tempo_map.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// An empty {} in the place of bpmEnd means no ramp, which lets a caller give groups or vamp after
// it without a target tempo.
SongSection section(std::string name, std::int64_t bars, Metre metre, std::int64_t bpm,
                    std::optional<std::int64_t> bpmEnd = std::nullopt, BeatGroups groups = {},
                    bool vamp = false) {
    return SongSection{std::move(name), bars, metre, std::move(groups), bpm, bpmEnd, vamp};
}

// A line without a metre is 4/4, an underscore in a label reads as a space (refrao_1 becomes
// "refrao 1"), and 120-140 fills bpm and bpmEnd. The \r\n endings must not leak into a field, and
// the volume 0.8 is accepted though the section has no place for it.
TEST(KlickTempoMapTest, ReadsLabelsMetresRampsAndUnnamedLines) {
    const KlickTempoMap::Reading reading = KlickTempoMap::read(
        "# a song\r\n"
        "intro:   2 120\r\n"
        "verso1:  4 120\n"
        "         2 120-140        # the build\n"
        "\n"
        "refrao_1:4 3/4 140 Xxx 0.8\n"
        "ponte1:  2 7/8 100 XxxXxXx\n"
        "final:   2 140-80 X.x.\n");
    // The streamed reason is evaluated only when the assertion fails, so an empty error is not
    // dereferenced.
    ASSERT_FALSE(reading.error) << reading.error->reason;
    const std::vector<SongSection> expected = {
        section("intro", 2, Metre::fourFour, 120),
        section("verso1", 4, Metre::fourFour, 120),
        section("", 2, Metre::fourFour, 120, 140),
        section("refrao 1", 4, Metre::threeFour, 140),
        section("ponte1", 2, Metre::sevenEight, 100, {}, {3, 2, 2}),
        // A pattern with silent beats spells no groups: the metre's own stay.
        section("final", 2, Metre::fourFour, 140, 80),
    };
    EXPECT_EQ(reading.sections, expected);
}

// Whatever a name holds, and whatever the text has no field for, comes back.
TEST(KlickTempoMapTest, WritingThenReadingGivesTheSameMap) {
    const std::vector<SongSection> map = {
        section("Intro", 1, Metre::fourFour, 40),
        section("Verso 1", 8, Metre::twoFour, 240, 200),
        section("Refrão 2", 4, Metre::fiveFour, 96, {}, {2, 3}),
        section("", 3, Metre::sixEight, 70),
        section("a_b: #3, vamp", 2, Metre::sevenEight, 100, 110, {2, 3, 2}),
        section("Vamp", 2, Metre::nineEight, 120, {}, {}, true),
        section("Ação final com coração e emoção de voz", 999, Metre::twelveEight, 60, 61, {},
                true),
        section("!!!", 1, Metre::threeFour, 80),
    };
    // In the pattern each group is an X followed by an x for each further beat: {2, 3} in 5/4 is
    // written XxXxx. A section without groups gets its metre's own pattern, and that must compare
    // equal to no groups once read back.
    const std::string text = KlickTempoMap::write(map);
    const KlickTempoMap::Reading reading = KlickTempoMap::read(text);
    ASSERT_FALSE(reading.error) << reading.error->reason << "\n" << text;
    EXPECT_EQ(reading.sections, map) << text;
    // Labels the other program takes: letters, digits and _.
    EXPECT_NE(text.find("Refrao_2: 4 5/4 96 XxXxx  # name: Refrão 2\n"), std::string::npos) << text;
    // The newline right before the bar count shows that an unnamed section is written without a
    // label.
    EXPECT_NE(text.find("\n3 6/8 70 XxxXxx\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Vamp: 2 9/8 120 XxxXxxXxx  # vamp\n"), std::string::npos) << text;
    EXPECT_TRUE(KlickTempoMap::read(KlickTempoMap::write({})).sections.empty());
}

// A mark counts only as a whole: "vamp it up" and "named: x" are ordinary remarks. After "name:"
// the rest of the line belongs to the name, even a further #, so vamp has to stand before it.
TEST(KlickTempoMapTest, OnlyItsOwnMarksInAComment) {
    const auto read = [](const std::string& text) {
        return KlickTempoMap::read(text).sections.at(0);
    };
    EXPECT_FALSE(read("2 120 # vamp it up").vamp);
    EXPECT_TRUE(read("2 120 #vamp").vamp);
    EXPECT_EQ(read("a: 2 120 # named: x").name, "a");
    EXPECT_EQ(read("a: 2 120 # vamp, name: Só # isso").name, "Só # isso");
    EXPECT_EQ(read("a: 2 120 # name: " + std::string(45, 'z') + "\n").name, std::string(40, 'z'));
}

struct ErrorCase {
    std::string text;
    int line;
    const char* reason;  // a part of the reason given
};

class KlickTempoMapErrors : public ::testing::TestWithParam<ErrorCase> {};

// A line that does not read names itself and why, and nothing of the map is taken.
TEST_P(KlickTempoMapErrors, NameTheLineAndTheReason) {
    const ErrorCase& c = GetParam();
    const KlickTempoMap::Reading reading = KlickTempoMap::read(c.text);
    ASSERT_TRUE(reading.error) << c.text;
    EXPECT_EQ(reading.error->line, c.line) << c.text;
    EXPECT_NE(reading.error->reason.find(c.reason), std::string::npos) << reading.error->reason;
    EXPECT_TRUE(reading.sections.empty());
}

std::string sixtyFiveLines() {
    std::string text = "# long\n";
    for (int i = 0; i < 65; ++i) text += "1 120\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KlickTempoMapErrors,
    ::testing::Values(
        ErrorCase{"intro: 2 120\nponte: 2 11/8 120\n", 2,
                  "a fórmula 11/8 não é uma das que o Velmora toca (2/4, 3/4, 4/4, 5/4, 6/8, 7/8, "
                  "9/8, 12/8)"},
        ErrorCase{"2 4/2 120", 1, "a fórmula 4/2 não é uma das que o Velmora toca"},
        ErrorCase{"2 seven/8 120", 1, "a fórmula \"seven/8\" deve ser tempos/figura"},
        ErrorCase{"# x\n\n   0 120", 3,
                  "os compassos devem ser um número inteiro de 1 a 999, não \"0\""},
        ErrorCase{"1000 120", 1, "os compassos devem ser um número inteiro de 1 a 999"},
        ErrorCase{"intro:", 1, "falta o número de compassos"},
        ErrorCase{"2 3/4", 1, "falta o andamento"},
        ErrorCase{"2 120.5", 1,
                  "o andamento deve ser um número inteiro de 40 a 240, não \"120.5\""},
        ErrorCase{"2 120-300", 1, "não \"300\""}, ErrorCase{"2 30", 1, "não \"30\""},
        ErrorCase{"1 120,121,122,123", 1,
                  "um andamento para cada tempo (120,121,122,123) não é aceito"},
        ErrorCase{"1 120-140/2", 1, "um andamento que muda por degraus (120-140/2) não é aceito"},
        ErrorCase{"2 3/4 120 Xxxx", 1, "o padrão \"Xxxx\" tem 4 tempos, o compasso 3"},
        ErrorCase{"2 120 Xxxx loud", 1, "o volume deve ser um número a partir de 0, não \"loud\""},
        ErrorCase{"2 120 Xxxx 0.5 more", 1, "não esperado: \"more\""},
        ErrorCase{"refrão: 2 120", 1, "o rótulo \"refrão:\" deve ter só letras, dígitos e _"},
        ErrorCase{sixtyFiveLines(), 66, "um mapa tem no máximo 64 seções"}));

}  // namespace
}  // namespace velmora
