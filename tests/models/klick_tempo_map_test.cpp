#include "models/klick_tempo_map.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

SongSection section(std::string name, std::int64_t bars, Metre metre, std::int64_t bpm,
                    std::optional<std::int64_t> bpmEnd = std::nullopt, BeatGroups groups = {},
                    bool vamp = false) {
    return SongSection{std::move(name), bars, metre, std::move(groups), bpm, bpmEnd, vamp};
}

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
    const std::string text = KlickTempoMap::write(map);
    const KlickTempoMap::Reading reading = KlickTempoMap::read(text);
    ASSERT_FALSE(reading.error) << reading.error->reason << "\n" << text;
    EXPECT_EQ(reading.sections, map) << text;
    // Labels the other program takes: letters, digits and _.
    EXPECT_NE(text.find("Refrao_2: 4 5/4 96 XxXxx  # name: Refrão 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n3 6/8 70 XxxXxx\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Vamp: 2 9/8 120 XxxXxxXxx  # vamp\n"), std::string::npos) << text;
    EXPECT_TRUE(KlickTempoMap::read(KlickTempoMap::write({})).sections.empty());
}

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
        ErrorCase{
            "intro: 2 120\nponte: 2 11/8 120\n", 2,
            "the metre 11/8 is not one Velmora plays (2/4, 3/4, 4/4, 5/4, 6/8, 7/8, 9/8, 12/8)"},
        ErrorCase{"2 4/2 120", 1, "the metre 4/2 is not one Velmora plays"},
        ErrorCase{"2 seven/8 120", 1, "the metre \"seven/8\" must be beats/note value"},
        ErrorCase{"# x\n\n   0 120", 3, "bars must be a whole number from 1 to 999, not \"0\""},
        ErrorCase{"1000 120", 1, "bars must be a whole number from 1 to 999"},
        ErrorCase{"intro:", 1, "the number of bars is missing"},
        ErrorCase{"2 3/4", 1, "the tempo is missing"},
        ErrorCase{"2 120.5", 1, "the tempo must be a whole number from 40 to 240, not \"120.5\""},
        ErrorCase{"2 120-300", 1, "not \"300\""}, ErrorCase{"2 30", 1, "not \"30\""},
        ErrorCase{"1 120,121,122,123", 1,
                  "a tempo for each beat (120,121,122,123) is not supported"},
        ErrorCase{"1 120-140/2", 1, "a tempo changing by steps (120-140/2) is not supported"},
        ErrorCase{"2 3/4 120 Xxxx", 1, "the pattern \"Xxxx\" has 4 beats, the bar 3"},
        ErrorCase{"2 120 Xxxx loud", 1, "the volume must be a number from 0 up, not \"loud\""},
        ErrorCase{"2 120 Xxxx 0.5 more", 1, "unexpected \"more\""},
        ErrorCase{"refrão: 2 120", 1, "the label \"refrão:\" must be letters, digits and _"},
        ErrorCase{sixtyFiveLines(), 66, "a map holds at most 64 sections"}));

}  // namespace
}  // namespace velmora
