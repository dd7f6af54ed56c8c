/*
 * Checks how a song's outgoing MIDI messages go from stored JSON to raw bytes and back. An entry
 * is either a program change with an optional bank or a control change, and its bytes are compared
 * in sending order. The other tests read and write whole songs, where bad entries are skipped and
 * the list is capped.
 */
#include <gtest/gtest.h>

#include "models/setlist_song.h"

namespace velmora {
namespace {

using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// Stored channels run from 1 to 16 but the status byte carries 0 to 15: channel 16 gives 0xBF and
// 0xCF. Bank bytes go out as controllers 0 and 32 ahead of the program change, since a bank select
// takes effect with the next program change.
TEST(MidiOutMessage, EachStoredFormBecomesItsBytes) {
    const struct {
        const char* json;
        Bytes bytes;
    } cases[] = {
        {R"({"channel":1,"program":5})", {0xC0, 5}},
        {R"({"channel":16,"program":127,"bankMsb":2,"bankLsb":64})",
         {0xBF, 0, 2, 0xBF, 32, 64, 0xCF, 127}},
        {R"({"channel":3,"program":0,"bankLsb":1})", {0xB2, 32, 1, 0xC2, 0}},
        {R"({"channel":10,"control":20,"value":127})", {0xB9, 20, 127}},
    };
    for (const auto& c : cases) {
        const std::optional<MidiOutMessage> message = MidiOutMessage::fromJson(Json::parse(c.json));
        ASSERT_TRUE(message) << c.json;
        EXPECT_EQ(message->bytes(), c.bytes) << c.json;
        EXPECT_EQ(MidiOutMessage::fromJson(message->toJson()), message) << c.json;
    }
}

TEST(MidiOutMessage, ABadEntryIsDroppedAloneAndNeverTheSong) {
    const char* song = R"({"id":"a","name":"Um","config":{},"midiOut":[
        {"channel":0,"program":1}, {"channel":17,"program":1}, {"channel":1,"program":128},
        {"channel":1,"program":-1}, {"channel":1}, {"channel":1,"program":1,"control":2,"value":3},
        {"channel":1,"control":7}, {"channel":"1","program":2}, {"channel":1,"program":2.5},
        {"channel":1,"program":3,"bankMsb":200}, 7, null,
        {"channel":2,"program":9},
        {"channel":2,"control":1,"value":0}, {"channel":3,"program":1}, {"channel":4,"program":1},
        {"channel":5,"program":1}]})";
    const SetlistSong read = SetlistSong::fromJson(Json::parse(song));
    // Five entries are good, so the one on channel 5 falls to the limit. Bad entries do not use up
    // places, or none of these four would be left.
    ASSERT_EQ(read.midiOut.size(), 4U) << "the first four good ones";
    EXPECT_EQ(read.midiOut[0].bytes(), (Bytes{0xC1, 9}));
    EXPECT_EQ(read.midiOut[1].bytes(), (Bytes{0xB1, 1, 0}));
    EXPECT_EQ(read.midiOut[3].channel, 4);
    for (const char* notAList : {R"("x")", "{}", "null", "3"}) {
        const std::string text =
            std::string(R"({"id":"a","name":"Um","config":{},"midiOut":)") + notAList + "}";
        EXPECT_TRUE(SetlistSong::fromJson(Json::parse(text)).midiOut.empty()) << notAList;
    }
}

TEST(MidiOutMessage, ASongWithoutMessagesIsWrittenAsBeforeAndOneWithThemKeepsThem) {
    SetlistSong song{"a", "Um", AppConfig{}};
    EXPECT_FALSE(song.toJson().contains("midiOut"));
    MidiOutMessage organ;
    organ.channel = 2;
    organ.number = 19;
    // Bank 0 is a chosen value, different from no bank, and so has to appear in the JSON.
    organ.bankMsb = 0;
    song.midiOut = {organ};
    const Json json = song.toJson();
    EXPECT_EQ(json["midiOut"], Json::parse(R"([{"channel":2,"program":19,"bankMsb":0}])"));
    EXPECT_EQ(SetlistSong::fromJson(json), song);
}

}  // namespace
}  // namespace velmora
