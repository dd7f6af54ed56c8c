/*
 * Checks how a song's map of sections is read from JSON, limited and written back. Most cases put
 * one altered section between two good ones and look at what survives, so a fault in one entry can
 * be told from damage to its neighbours or the song. Later tests cover the name and count limits
 * and the rule that the map outranks the song's own tempo and metre fields. The last one covers
 * the stored choice of the spoken guide.
 */
#include <gtest/gtest.h>

#include <string>

#include "models/app_config.h"

namespace velmora {
namespace {

using Json = nlohmann::ordered_json;

// The order of the keys matters: a later test compares the section's written text with this one,
// and ordered_json keeps keys as they were inserted.
constexpr const char* kGood =
    R"({"name":"Ponte","bars":2,"metre":"7/8","beatGroups":[3,2,2],"bpm":100,"bpmEnd":120,"vamp":true})";

// A song whose map has the tested section between two good ones.
AppConfig songWithMiddle(const std::string& middle) {
    // The middle is spliced in as raw text between two commas, so it has to be one valid JSON
    // value. Malformed text would throw in Json::parse before the reader under test saw it.
    return AppConfig::fromJson(
        Json::parse(R"({"bpm":90,"metVol":33,"sections":[
        {"name":"Intro","bars":4,"metre":"4/4","bpm":120},)" +
                    middle + R"(,{"name":"Final","bars":1,"metre":"3/4","bpm":80}]})"));
}

struct SectionCase {
    const char* what;
    std::string json;
    bool kept;
};

class SectionReading : public ::testing::TestWithParam<SectionCase> {};

// A section that does not read is dropped alone: the sections around it and the song stay.
TEST_P(SectionReading, DropsABadSectionAlone) {
    const SectionCase& c = GetParam();
    const AppConfig config = songWithMiddle(c.json);
    // Stops here on a wrong count, since front and back on an empty vector are undefined. The two
    // names then show that the neighbours survived in their order.
    ASSERT_EQ(config.sections.size(), c.kept ? 3U : 2U);
    EXPECT_EQ(config.sections.front().name, "Intro");
    EXPECT_EQ(config.sections.back().name, "Final");
    EXPECT_EQ(config.metVol, 33);
}

// The value is JSON text, so a string needs its own quotes, as in R"("2")", and an empty value
// removes the key instead of storing an empty string.
std::string goodWith(const std::string& key, const std::string& value) {
    Json entry = Json::parse(kGood);
    if (value.empty())
        entry.erase(key);
    else
        entry[key] = Json::parse(value);
    return entry.dump();
}

// An optional field may be missing or, for bpmEnd, null, but a wrong type in it still drops the
// section. Groups are the exception: [3,3] makes 6 beats in a 7/8 bar, yet the section is kept.
INSTANTIATE_TEST_SUITE_P(
    EachField, SectionReading,
    ::testing::Values(SectionCase{"good", kGood, true}, SectionCase{"not an object", "42", false},
                      SectionCase{"name a number", goodWith("name", "5"), false},
                      SectionCase{"no name: unnamed", goodWith("name", ""), true},
                      SectionCase{"no bars", goodWith("bars", ""), false},
                      SectionCase{"0 bars", goodWith("bars", "0"), false},
                      SectionCase{"1000 bars", goodWith("bars", "1000"), false},
                      SectionCase{"bars as text", goodWith("bars", R"("2")"), false},
                      SectionCase{"bars 2.5", goodWith("bars", "2.5"), false},
                      SectionCase{"no metre", goodWith("metre", ""), false},
                      SectionCase{"metre 11/8", goodWith("metre", R"("11/8")"), false},
                      SectionCase{"metre a number", goodWith("metre", "7"), false},
                      SectionCase{"no bpm", goodWith("bpm", ""), false},
                      SectionCase{"bpm 39", goodWith("bpm", "39"), false},
                      SectionCase{"bpm 241", goodWith("bpm", "241"), false},
                      SectionCase{"bpm 120.5", goodWith("bpm", "120.5"), false},
                      SectionCase{"bpmEnd 300", goodWith("bpmEnd", "300"), false},
                      SectionCase{"bpmEnd text", goodWith("bpmEnd", R"("x")"), false},
                      SectionCase{"bpmEnd null: none", goodWith("bpmEnd", "null"), true},
                      SectionCase{"vamp text", goodWith("vamp", R"("yes")"), false},
                      SectionCase{"groups that do not fit", goodWith("beatGroups", "[3,3]"), true}),
    [](const ::testing::TestParamInfo<SectionCase>& row) {
        // GoogleTest takes only letters, digits and underscores in a test name, and names must be
        // unique within the suite: "bpm 120.5" becomes bpm_120_5. The cast is there because
        // isalnum is undefined for negative char values.
        std::string name = row.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(SongSectionsTest, AGoodSectionReadsEveryField) {
    // Index 1 is the tested section, after Intro.
    const SongSection section = songWithMiddle(kGood).sections[1];
    EXPECT_EQ(section.name, "Ponte");
    EXPECT_EQ(section.bars, 2);
    EXPECT_EQ(section.metre, Metre::sevenEight);
    EXPECT_EQ(section.beatGroups, (BeatGroups{3, 2, 2}));
    EXPECT_EQ(section.bpm, 100);
    EXPECT_EQ(section.bpmEnd, 120);
    EXPECT_TRUE(section.vamp);
    EXPECT_EQ(section.toJson().dump(), Json::parse(kGood).dump());

    // Groups that do not fit are the metre's own, as a song's are.
    EXPECT_EQ(songWithMiddle(goodWith("beatGroups", "[3,3]")).sections[1].effectiveBeatGroups(),
              (BeatGroups{2, 2, 3}));
}

// Too long a name is cut to 40 characters (not bytes), keeping the section and its timing.
TEST(SongSectionsTest, ALongNameIsCutToFortyCharacters) {
    // "Refrão " is 7 characters but 8 bytes, so 33 letters still fit within 40 characters; a limit
    // counted in bytes would leave only 32.
    const std::string fortyFive = "Refrão " + std::string(38, 'a');  // 45 characters
    const SongSection section =
        songWithMiddle(goodWith("name", Json(fortyFive).dump())).sections[1];
    EXPECT_EQ(section.name, "Refrão " + std::string(33, 'a'));
    EXPECT_EQ(sectionNameWithinLimit("ação"), "ação");
}

TEST(SongSectionsTest, AMapHoldsAtMost64Sections) {
    Json sections = Json::array();
    // The tempos run from 100 to 164, all within range, so only the limit can drop a section. The
    // first 64 stay, which makes "63" the last name.
    for (int i = 0; i < 65; ++i)
        sections.push_back(
            {{"name", std::to_string(i)}, {"bars", 1}, {"metre", "4/4"}, {"bpm", 100 + i}});
    const AppConfig config = AppConfig::fromJson(Json{{"sections", sections}});
    ASSERT_EQ(config.sections.size(), 64U);
    EXPECT_EQ(config.sections.back().name, "63");
}

TEST(SongSectionsTest, ASongWithoutAMapHasNone) {
    // A missing key, a value that is not a list and an empty list all mean no map, and none of
    // them brings a "sections" key back on writing.
    for (const char* text : {R"({"bpm":90})", R"({"bpm":90,"sections":{}})",
                             R"({"bpm":90,"sections":null})", R"({"bpm":90,"sections":[]})"}) {
        const AppConfig config = AppConfig::fromJson(Json::parse(text));
        EXPECT_TRUE(config.sections.empty()) << text;
        EXPECT_EQ(config.bpm, 90) << text;
        EXPECT_FALSE(config.toJson().contains("sections")) << text;
    }
}

// A build that knows no maps reads "bpm" and "metre": they always hold the first section's.
TEST(SongSectionsTest, TheSongsTempoAndMetreAreItsFirstSections) {
    // Setting the sections through copyWith also replaces the song's tempo: 72 gives way to 100,
    // the start of the first section, not to its end of 130 or to the second section's tempo.
    AppConfig config;
    config.bpm = 72;
    config = config.copyWith({.sections = std::vector<SongSection>{
                                  {"Intro", 2, Metre::sevenEight, {3, 2, 2}, 100, 130, false},
                                  {"Verso", 8, Metre::fourFour, {}, 130, {}, false}}});
    EXPECT_EQ(config.bpm, 100);
    EXPECT_EQ(config.effectiveMetre(), Metre::sevenEight);

    // Even when something changed the song's own fields after, the written ones are the map's.
    config.bpm = 61;
    // Direct assignment leaves bpm and time68 at odds with the map; toJson has to take both from
    // the first section instead.
    config.time68 = true;
    const Json written = config.toJson();
    EXPECT_EQ(written["bpm"], 100);
    EXPECT_EQ(written["time68"], false);
    EXPECT_EQ(written["metre"], "7/8");
    EXPECT_EQ(written["beatGroups"], Json::parse("[3,2,2]"));

    // Without its sections the same file stands for what a reader that ignores maps would see:
    // tempo, metre and grouping of the first section.
    Json older = written;
    older.erase("sections");
    const AppConfig olderReading = AppConfig::fromJson(older);
    EXPECT_EQ(olderReading.bpm, 100);
    EXPECT_EQ(olderReading.effectiveBeatGroups(), (BeatGroups{3, 2, 2}));

    // A file whose fields disagree with its map is read as the map says.
    Json disagreeing = written;
    // Both fields now contradict a map that opens in 7/8 at 100. The result must equal the reading
    // of the unaltered file, so no trace of the contradiction may stay in the song.
    disagreeing["bpm"] = 150;
    disagreeing["time68"] = true;
    const AppConfig read = AppConfig::fromJson(disagreeing);
    EXPECT_EQ(read.bpm, 100);
    EXPECT_EQ(read.effectiveMetre(), Metre::sevenEight);
    EXPECT_EQ(read, AppConfig::fromJson(written));
    EXPECT_EQ(read.sections, config.sections);
}

// The spoken guide is the song's choice, off unless stored on; a value of another type reads as
// off without touching the rest of the song.
TEST(SongSections, TheSpokenGuideIsStoredOnlyWhenChosen) {
    AppConfig plain;
    EXPECT_FALSE(plain.toJson().contains("spokenGuide"));
    const AppConfig guided = plain.copyWith({.spokenGuide = true});
    EXPECT_EQ(guided.toJson()["spokenGuide"], true);
    EXPECT_TRUE(AppConfig::fromJson(guided.toJson()).spokenGuide);
    // Text is not taken for a boolean, even "yes", and the tempo beside it shows that the song was
    // still read.
    const AppConfig odd = AppConfig::fromJson(Json::parse(R"({"bpm":90,"spokenGuide":"yes"})"));
    EXPECT_FALSE(odd.spokenGuide);
    EXPECT_EQ(odd.bpm, 90);
}

}  // namespace
}  // namespace velmora
