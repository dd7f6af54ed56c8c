/*
 * Checks how a song's rhythm settings (metre, beat groups, subdivision and its volume) survive
 * storage and editing. A table of stored JSON texts goes through decode and is compared with what
 * the song would then play. The tests after it build configs with copyWith, look at the keys
 * toJson writes, and read some of them back to compare whole records. The last tests cover clicks
 * per beat and the metre table with its group helpers. No state is shared between tests, so they
 * can run in any order.
 */
#include <gtest/gtest.h>

#include "models/app_config.h"

namespace velmora {
namespace {

using Json = nlohmann::ordered_json;

// The parser throws on malformed text, so a typing slip in a case's JSON ends that test with an
// exception. The leniency tested here concerns well-formed JSON whose values do not fit.
AppConfig decode(const char* text) {
    return AppConfig::fromJson(Json::parse(text));
}

// One stored text and what must come out of it. The groups are those in effect after any fallback,
// so they can differ from the text: [3,3] adds up to 6, does not fit 5/4, and {3, 2} is expected.
struct RhythmCase {
    const char* json;
    Metre metre;
    BeatGroups groups;
    Subdivision subdivision;
    std::int64_t subdivisionVol;
};

class RhythmKeys : public ::testing::TestWithParam<RhythmCase> {};

// Whatever the later keys hold, the song is read: what does not fit takes its default.
TEST_P(RhythmKeys, AreReadLenientlyWithTime68DecidingWhenTheMetreIsMissing) {
    const RhythmCase c = GetParam();
    const AppConfig config = decode(c.json);
    EXPECT_EQ(config.effectiveMetre(), c.metre) << c.json;
    // The flag must agree with the metre that won, not with the stored key:
    // {"time68":true,"metre":"7/8"} has to decode to time68 false.
    EXPECT_EQ(config.time68, c.metre == Metre::sixEight) << c.json;
    EXPECT_EQ(config.effectiveBeatGroups(), c.groups) << c.json;
    EXPECT_EQ(config.subdivision, c.subdivision) << c.json;
    // Both ends of the range, 0 and 100, are kept; 101, -1 and the fractional 50.5 give 50.
    EXPECT_EQ(config.subdivisionVol, c.subdivisionVol) << c.json;
}

// Each row becomes a test of its own, so one failing text does not hide the others. A list of
// groups is taken whole or not at all: one string among the numbers in [2,"2",3] drops it, and
// [9,-2] is refused although it adds up to 7.
INSTANTIATE_TEST_SUITE_P(
    StoredForms, RhythmKeys,
    ::testing::Values(
        RhythmCase{"{}", Metre::fourFour, {4}, Subdivision::none, 50},
        RhythmCase{R"({"time68":true})", Metre::sixEight, {3, 3}, Subdivision::none, 50},
        RhythmCase{R"({"metre":"3/4"})", Metre::threeFour, {3}, Subdivision::none, 50},
        // The new key wins over a time68 that says otherwise, either way.
        RhythmCase{R"({"time68":true,"metre":"7/8"})",
                   Metre::sevenEight,
                   {2, 2, 3},
                   Subdivision::none,
                   50},
        RhythmCase{
            R"({"time68":false,"metre":"6/8"})", Metre::sixEight, {3, 3}, Subdivision::none, 50},
        RhythmCase{R"({"metre":"12/8","beatGroups":[3,3,3,3]})",
                   Metre::twelveEight,
                   {3, 3, 3, 3},
                   Subdivision::none,
                   50},
        RhythmCase{R"({"metre":"7/8","beatGroups":[3,2,2],"subdivision":"eighths",
                      "subdivisionVol":0})",
                   Metre::sevenEight,
                   {3, 2, 2},
                   Subdivision::eighths,
                   0},
        RhythmCase{R"({"metre":"5/4","beatGroups":[2,3],"subdivision":"sixteenths",
                      "subdivisionVol":100})",
                   Metre::fiveFour,
                   {2, 3},
                   Subdivision::sixteenths,
                   100},
        // Unknown, mistyped or out-of-range values: the default, never a lost setlist.
        RhythmCase{
            R"({"time68":true,"metre":"13/8"})", Metre::sixEight, {3, 3}, Subdivision::none, 50},
        RhythmCase{R"({"metre":7})", Metre::fourFour, {4}, Subdivision::none, 50},
        RhythmCase{R"({"metre":"5/4","beatGroups":[3,3]})",
                   Metre::fiveFour,
                   {3, 2},
                   Subdivision::none,
                   50},
        RhythmCase{R"({"metre":"7/8","beatGroups":[2,"2",3]})",
                   Metre::sevenEight,
                   {2, 2, 3},
                   Subdivision::none,
                   50},
        RhythmCase{R"({"metre":"7/8","beatGroups":[9,-2]})",
                   Metre::sevenEight,
                   {2, 2, 3},
                   Subdivision::none,
                   50},
        RhythmCase{R"({"beatGroups":{"a":4},"subdivision":"quintuplets","subdivisionVol":101})",
                   Metre::fourFour,
                   {4},
                   Subdivision::none,
                   50},
        RhythmCase{R"({"subdivision":["triplets"],"subdivisionVol":50.5})",
                   Metre::fourFour,
                   {4},
                   Subdivision::none,
                   50},
        RhythmCase{R"({"subdivisionVol":-1,"beatGroups":null,"metre":null})",
                   Metre::fourFour,
                   {4},
                   Subdivision::none,
                   50}));

TEST(AppConfigMetre, UntouchedSongsAreWrittenWithTheFourteenKeysOnly) {
    for (const bool time68 : {false, true}) {
        AppConfig config;
        config.time68 = time68;
        const Json json = config.toJson();
        // An exact count, so a key newly written for a default value fails here. Choosing 6/8 adds
        // none, since time68 is already among the fourteen.
        EXPECT_EQ(json.size(), 14U);
        EXPECT_EQ(json["time68"], time68);
    }
}

TEST(AppConfigMetre, WritesTheNewKeysOnlyWhereTheyDifferAndReadsThemBack) {
    // Every value differs from its default, which forces all four keys out: {2, 3, 2} adds up to 7
    // as the default {2, 2, 3} does, and the volume is 30 instead of 50.
    const AppConfig seven = AppConfig{}.copyWith({.metre = Metre::sevenEight,
                                                  .beatGroups = BeatGroups{2, 3, 2},
                                                  .subdivision = Subdivision::eighths,
                                                  .subdivisionVol = 30});
    const Json json = seven.toJson();
    EXPECT_EQ(json["time68"], false);
    EXPECT_EQ(json["metre"], "7/8");
    EXPECT_EQ(json["beatGroups"], Json::parse("[2,3,2]"));
    EXPECT_EQ(json["subdivision"], "eighths");
    EXPECT_EQ(json["subdivisionVol"], 30);
    EXPECT_EQ(AppConfig::fromJson(json), seven);

    // 6/8 needs no "metre": time68 says it; its own grouping needs no "beatGroups".
    const AppConfig six = AppConfig{}.copyWith({.metre = Metre::sixEight});
    EXPECT_EQ(six.toJson()["time68"], true);
    EXPECT_FALSE(six.toJson().contains("metre"));
    EXPECT_FALSE(six.toJson().contains("beatGroups"));
    // With no "metre" key written, reading back has to rebuild 6/8 from time68 alone for the
    // records to be equal.
    EXPECT_EQ(AppConfig::fromJson(six.toJson()), six);
}

TEST(AppConfigMetre, TheSixEightKeyAndTheMetreStayOneChoice) {
    const AppConfig three = AppConfig{}.copyWith({.metre = Metre::threeFour});
    EXPECT_FALSE(three.time68);
    const AppConfig six = three.copyWith({.time68 = true});
    EXPECT_EQ(six.effectiveMetre(), Metre::sixEight);
    // Leaving 6/8 gives 4/4, not the 3/4 held before it: the earlier metre is not remembered.
    EXPECT_EQ(six.copyWith({.time68 = false}).effectiveMetre(), Metre::fourFour);
    // Switching 6/8 off while in another metre changes nothing.
    EXPECT_EQ(three.copyWith({.time68 = false}).effectiveMetre(), Metre::threeFour);
    // A new metre takes its own groups; the same metre keeps the chosen ones.
    const AppConfig fiveTwoThree =
        AppConfig{}.copyWith({.metre = Metre::fiveFour, .beatGroups = BeatGroups{2, 3}});
    // {2, 3} is not the default grouping of 5/4, which is {3, 2}, so a reset would show.
    EXPECT_EQ(fiveTwoThree.copyWith({.metre = Metre::fiveFour}).effectiveBeatGroups(),
              (BeatGroups{2, 3}));
    EXPECT_EQ(fiveTwoThree.copyWith({.metre = Metre::sevenEight}).effectiveBeatGroups(),
              (BeatGroups{2, 2, 3}));
    // A record built whole with time68 set plays 6/8 whatever its metre field says.
    AppConfig built;
    built.metre = Metre::sevenEight;
    built.time68 = true;
    EXPECT_EQ(built.effectiveMetre(), Metre::sixEight);
}

// The unit cannot be told from the 8 in the name: 7/8 with eighths gives two clicks a beat, while
// 6/8 with triplets and 12/8 with sixteenths stay at one.
TEST(AppConfigMetre, ClicksPerBeatFollowTheMetresUnit) {
    const struct {
        Metre metre;
        Subdivision subdivision;
        int clicks;
    } cases[] = {
        {Metre::fourFour, Subdivision::none, 1},
        {Metre::fourFour, Subdivision::eighths, 2},
        {Metre::threeFour, Subdivision::triplets, 3},
        {Metre::twoFour, Subdivision::sixteenths, 4},
        {Metre::sevenEight, Subdivision::eighths, 2},
        {Metre::sixEight, Subdivision::triplets, 1},
        {Metre::twelveEight, Subdivision::sixteenths, 1},
    };
    for (const auto& c : cases) {
        const AppConfig config =
            AppConfig{}.copyWith({.metre = c.metre, .subdivision = c.subdivision});
        EXPECT_EQ(config.clicksPerBeat(), c.clicks)
            << metreInfo(c.metre).name << " " << subdivisionName(c.subdivision);
    }
}

TEST(Metres, EveryMetresGroupsAddUpAndMarkTheirStarts) {
    for (const Metre metre : kAllMetres) {
        const MetreInfo& info = metreInfo(metre);
        // Looking a metre up by its own name must return that metre, so two metres sharing a name
        // would fail for one of them.
        EXPECT_EQ(metreNamed(info.name), metre);
        EXPECT_TRUE(groupsFit(info.defaultGroups, metre)) << info.name;
        for (const BeatGroups& choice : info.groupChoices)
            EXPECT_TRUE(groupsFit(choice, metre)) << info.name;
    }
    // Bit n stands for beat n counted from zero, and the first group's start is left out. {2, 2,
    // 3} starts groups on beats 0, 2 and 4, giving bits 2 and 4, or 20; a single group such as {4}
    // gives 0.
    EXPECT_EQ(groupStartBits({2, 2, 3}), (1U << 2U) | (1U << 4U));
    EXPECT_EQ(groupStartBits({3, 3, 3, 3}), (1U << 3U) | (1U << 6U) | (1U << 9U));
    EXPECT_EQ(groupStartBits({4}), 0U);
    EXPECT_EQ(groupsText({2, 2, 3}), "2+2+3");
}

}  // namespace
}  // namespace velmora
