#include <gtest/gtest.h>

#include <optional>

#include "models/app_config.h"

namespace velmora {
namespace {

using Json = nlohmann::ordered_json;

// Whatever a file holds under the swell keys, the song is read and the value is kept or the
// default.
TEST(AppConfigPadFades, ReadLenientlyKeepingTheSong) {
    const struct {
        const char* what;
        std::optional<Json> value;  // nullopt: the keys are absent
        double seconds;             // read as padFadeIn and padFadeOut
    } cases[] = {
        {"absent", std::nullopt, 0.35},
        {"a fraction", 12.5, 12.5},
        {"a whole number", 3, 3.0},
        {"the floor", 0.35, 0.35},
        {"the ceiling", 20, 20.0},
        {"below the range", 0.1, 0.35},
        {"above the range", 20.5, 0.35},
        {"negative", -4, 0.35},
        {"text", "12", 0.35},
        {"a flag", true, 0.35},
        {"a list", Json::array({12}), 0.35},
        {"null", Json(nullptr), 0.35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json object = {{"bpm", 90}};
        if (c.value) {
            object["padFadeIn"] = *c.value;
            object["padFadeOut"] = *c.value;
            object["padSwellOnChange"] = *c.value;
        }
        // Only a boolean is taken for the swell option; a number or text means off.
        const bool swell = c.value && c.value->is_boolean() && c.value->get<bool>();
        AppConfig config;
        ASSERT_NO_THROW(config = AppConfig::fromJson(object));
        EXPECT_EQ(config.bpm, 90) << "the rest of the song is kept";
        EXPECT_EQ(config.padFadeIn, c.seconds);
        EXPECT_EQ(config.padFadeOut, c.seconds);
        EXPECT_EQ(config.padSwellOnChange, swell);
    }
}

TEST(AppConfigPadFades, OnlyChosenValuesAreWrittenAndTheyComeBack) {
    const Json plain = AppConfig{}.toJson();
    EXPECT_FALSE(plain.contains("padFadeIn"));
    EXPECT_FALSE(plain.contains("padFadeOut"));
    EXPECT_FALSE(plain.contains("padSwellOnChange"));

    const AppConfig song =
        AppConfig{}.copyWith({.padFadeIn = 12.0, .padFadeOut = 4.5, .padSwellOnChange = true});
    const Json written = song.toJson();
    EXPECT_TRUE(written["padFadeIn"].is_number_float());
    EXPECT_EQ(written["padFadeOut"], 4.5);
    EXPECT_EQ(written["padSwellOnChange"], true);
    const AppConfig read = AppConfig::fromJson(written);
    EXPECT_EQ(read, song);
    EXPECT_NE(read, AppConfig{}) << "the swells count in a song's equality";
}

}  // namespace
}  // namespace velmora
