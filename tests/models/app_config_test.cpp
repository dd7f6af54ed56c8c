/*
 * Checks AppConfig as a JSON record and OutputChannel as the number stored inside it. The decoding
 * tests parse a text, build a config through decode() and compare it with expected fields or an
 * expected JsonTypeError; the round-trip tests write with toJson() and dump() first, so the text
 * form is covered too. The remaining tests cover copyWith(), the labels and the choices offered
 * for a given number of outputs. Each test builds its own values, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "models/app_config.h"
#include "models/json_type_error.h"

namespace velmora {
namespace {

using Json = nlohmann::ordered_json;

// Malformed text would fail in the parser, before fromJson() runs, so the cases here are valid
// JSON with unexpected contents.
AppConfig decode(const char* text) {
    return AppConfig::fromJson(Json::parse(text));
}

TEST(AppConfigJson, EmptyObjectGivesTheDefaults) {
    const AppConfig config = decode("{}");
    // Ties the decoder's fallbacks to the member defaults; the literals below pin the values
    // themselves, since both sides could otherwise change together unnoticed.
    EXPECT_EQ(config, AppConfig{});
    EXPECT_EQ(config.bpm, 68);
    EXPECT_EQ(config.metVol, 70);
    EXPECT_EQ(config.padVol, 45);
    EXPECT_EQ(config.masterVol, 90);
    EXPECT_EQ(config.metroSound, "beep");
    EXPECT_FALSE(config.noteId.has_value());
    EXPECT_FALSE(config.padFolder.has_value());
}

// One input and the two channels it must decode to. The pointer refers to a string literal, so it
// stays valid for as long as gtest keeps the parameters.
struct ChannelCase {
    const char* json;
    OutputChannel met;
    OutputChannel pad;
};

class AppConfigChannels : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(AppConfigChannels, DecodeTheNumericAndTheOlderStereoForm) {
    const AppConfig config = decode(GetParam().json);
    EXPECT_EQ(config.metChannel, GetParam().met) << GetParam().json;
    EXPECT_EQ(config.padChannel, GetParam().pad) << GetParam().json;
}

// These cases fix the precedence: a metChannel key switches the stereo form off, even when it is
// null. Without that key, stereo true gives ch1 and ch2 and a padChannel of 1 is ignored. Numbers
// that name no choice become both instead of failing: 17 lies past output 16, 104 would start a
// pair on an even output, and 117 would start one at output 17.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppConfigChannels,
    ::testing::Values(
        ChannelCase{R"({"stereo": true})", OutputChannel::ch1, OutputChannel::ch2},
        ChannelCase{R"({"stereo": false})", OutputChannel::both, OutputChannel::both},
        ChannelCase{R"({"stereo": "true"})", OutputChannel::both, OutputChannel::both},
        ChannelCase{R"({"stereo": true, "padChannel": 1})", OutputChannel::ch1, OutputChannel::ch2},
        ChannelCase{R"({"metChannel": null, "stereo": true})", OutputChannel::both,
                    OutputChannel::both},
        ChannelCase{R"({"metChannel": 2})", OutputChannel::ch2, OutputChannel::both},
        ChannelCase{R"({"metChannel": 1, "padChannel": 2})", OutputChannel::ch1,
                    OutputChannel::ch2},
        ChannelCase{R"({"metChannel": 3, "padChannel": 103})", singleOutput(3), outputPair(3)},
        ChannelCase{R"({"metChannel": 17, "padChannel": -1})", OutputChannel::both,
                    OutputChannel::both},
        ChannelCase{R"({"metChannel": 104, "padChannel": 117})", OutputChannel::both,
                    OutputChannel::both},
        ChannelCase{R"({"metChannel": 0, "padChannel": null})", OutputChannel::both,
                    OutputChannel::both}));

TEST(AppConfigJson, WrongTypesFailTheWholeRecord) {
    // Each text has a single field of the wrong type, and that alone must throw. The last bpm is
    // 2^64 - 1, an integer by type but beyond the signed 64-bit range, so it has to be refused
    // rather than wrapped to -1.
    for (const char* text :
         {R"({"bpm": 68.0})", R"({"accent": "true"})", R"({"metVol": "70"})",
          R"({"metChannel": 1.0})", R"({"noteId": 5})", R"({"lowCut": "0.5"})", R"({"softPad": 1})",
          R"({"metroSound": false})", R"({"bpm": 18446744073709551615})"}) {
        EXPECT_THROW(decode(text), JsonTypeError) << text;
    }
    EXPECT_THROW(AppConfig::fromJson(Json::array()), JsonTypeError);
}

TEST(AppConfigJson, ValuesAreTakenUnchangedAndLowCutAcceptsIntegers) {
    // A bpm of 500 shows that decoding does not clamp, and the unknown key is skipped without an
    // error.
    const AppConfig config = decode(R"({"bpm": 500, "lowCut": 1, "noteId": "Db",
        "padFolder": "Pad #2 Shimmer", "metronomeOn": true, "unknown": [1, 2]})");
    EXPECT_EQ(config.bpm, 500);
    EXPECT_DOUBLE_EQ(config.lowCut, 1.0);
    EXPECT_EQ(config.noteId, "Db");
    EXPECT_EQ(config.padFolder, "Pad #2 Shimmer");
    EXPECT_TRUE(config.metronomeOn);
}

TEST(AppConfigJson, WritesAllKeysInOrderWithNullsAndAFractionalZero) {
    // The comparison is on text, so key order counts, empty optionals must appear as null rather
    // than be left out, and lowCut must be written as a floating-point number: an integer zero
    // would print as 0.
    EXPECT_EQ(AppConfig{}.toJson().dump(),
              R"({"bpm":68,"time68":false,"accent":false,"metChannel":0,"padChannel":0,)"
              R"("metVol":70,"padVol":45,"masterVol":90,"noteId":null,"padFolder":null,)"
              R"("metronomeOn":false,"metroSound":"beep","lowCut":0.0,"softPad":false})");
}

TEST(AppConfigJson, RoundTripKeepsEveryField) {
    for (const OutputChannel channel : kAllOutputChannels) {
        AppConfig config;
        config.bpm = 173;
        config.time68 = true;
        config.accent = true;
        config.metChannel = channel;
        // The two channels differ on every pass, so swapping them while writing or reading would
        // show: ch1 goes with ch2, any other value with ch1.
        config.padChannel = channel == OutputChannel::ch1 ? OutputChannel::ch2 : OutputChannel::ch1;
        config.metVol = 0;
        config.padVol = 100;
        config.masterVol = 33;
        config.noteId = "Gb";
        config.padFolder = "Pad #5 Full";
        config.metronomeOn = true;
        config.metroSound = "click";
        config.lowCut = 0.375;
        config.softPad = true;
        EXPECT_EQ(AppConfig::fromJson(Json::parse(config.toJson().dump())), config);
    }
    // The loop fills both optionals, so the defaults make the trip separately to show that null
    // comes back as an empty optional.
    EXPECT_EQ(AppConfig::fromJson(Json::parse(AppConfig{}.toJson().dump())), AppConfig{});
}

TEST(AppConfigCopy, ReplacesOnlyTheGivenFieldsAndNeverNoteOrRunningState) {
    AppConfig original;
    original.noteId = "E";
    original.metronomeOn = true;
    original.padFolder = "Pad #0 Default";
    EXPECT_EQ(original.copyWith({}), original);

    const AppConfig changed = original.copyWith({.bpm = 120, .padChannel = OutputChannel::ch2});
    AppConfig expected = original;
    expected.bpm = 120;
    expected.padChannel = OutputChannel::ch2;
    EXPECT_EQ(changed, expected);
}

TEST(OutputChannelLabels, CodesAndLabels) {
    EXPECT_EQ(outputChannelLabel(OutputChannel::both), "L+R");
    EXPECT_EQ(outputChannelLabel(OutputChannel::ch1), "CH 1");
    EXPECT_EQ(outputChannelLabel(OutputChannel::ch2), "CH 2");
    EXPECT_EQ(outputChannelCode(OutputChannel::ch2), 2);
    // The label depends on the number of outputs: the same value reads L+R by default and 1+2 once
    // there are four.
    EXPECT_EQ(outputChannelLabel(OutputChannel::both, 4), "1+2");
    EXPECT_EQ(outputChannelLabel(outputPair(15), 16), "15+16");
    EXPECT_EQ(outputChannelLabel(singleOutput(7), 8), "CH 7");
}

// Every channel a 16-output device offers survives a song's round trip, and a reader that knows
// only codes 0, 1 and 2 (each other code meaning both sides) plays every new one on both sides
// of the first pair rather than on the wrong single output.
TEST(OutputChannelCodes, EveryChoiceRoundTripsAndOlderReadersFallBackToBoth) {
    const auto olderReader = [](const Json& code) {
        const std::int64_t value = code.get<std::int64_t>();
        return value == 1 || value == 2 ? static_cast<OutputChannel>(value) : OutputChannel::both;
    };
    const std::vector<OutputChannel> all = outputChannelChoices(16);
    // 16 outputs give 8 pairs and 16 single outputs.
    ASSERT_EQ(all.size(), 24U);
    for (const OutputChannel channel : all) {
        SCOPED_TRACE(outputChannelLabel(channel, 16));
        AppConfig config;
        config.metChannel = channel;
        config.padChannel = channel;
        const Json stored = Json::parse(config.toJson().dump());
        EXPECT_EQ(AppConfig::fromJson(stored), config);
        // True for L+R, CH 1 and CH 2, whose codes the older reader knows; a single output 3 (code
        // 3) or the pair 3+4 (code 103) must reach it as both.
        const bool stereoChoice = firstOutputOf(channel) <= 2 && lastOutputOf(channel) <= 2;
        EXPECT_EQ(olderReader(stored["metChannel"]), stereoChoice ? channel : OutputChannel::both);
    }
}

TEST(OutputChannelChoices, ADeviceOffersItsPairsAndEachOutputAlone) {
    const auto labels = [](int outputs) {
        std::string text;
        for (const OutputChannel channel : outputChannelChoices(outputs))
            text += outputChannelLabel(channel, outputs) + " ";
        return text;
    };
    EXPECT_EQ(labels(2), "L+R CH 1 CH 2 ");
    // Output 3 has no partner here, so it is offered alone and no 3+4 appears.
    EXPECT_EQ(labels(3), "1+2 CH 1 CH 2 CH 3 ");
    EXPECT_EQ(labels(4), "1+2 CH 1 CH 2 3+4 CH 3 CH 4 ");
    EXPECT_EQ(outputChannelChoices(8).size(), 12U);

    // What a device lacks is heard on the first pair.
    EXPECT_EQ(playableOutputChannel(singleOutput(3), 2), OutputChannel::both);
    EXPECT_EQ(playableOutputChannel(singleOutput(3), 3), singleOutput(3));
    // A pair needs both of its outputs: 3+4 falls back on a three-output device although output 3
    // exists.
    EXPECT_EQ(playableOutputChannel(outputPair(3), 3), OutputChannel::both);
    EXPECT_EQ(playableOutputChannel(outputPair(7), 8), outputPair(7));
    EXPECT_EQ(playableOutputChannel(OutputChannel::ch2, 2), OutputChannel::ch2);
}

}  // namespace
}  // namespace velmora
