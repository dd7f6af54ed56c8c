/*
 * Pins the table of adjustable parameters: their keys, ranges, defaults and units, and the
 * clamping and gain conversions built on them. The same defaults must come out of AppConfig,
 * whether it is built in code or read from an empty object. Expected numbers are written out here
 * rather than taken from the table, so a change to a range or a default has to be made in both
 * places.
 */
#include "models/parameter_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "models/app_config.h"
#include "models/metre.h"

namespace velmora {
namespace {

// NaN compares false with everything, so a plain pair of range checks would let it through. The
// cases below require the minimum instead.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(ParameterTable, RangesDefaultsAndUnits) {
    const struct {
        ParameterId id;
        const char* key;
        double minimum, maximum, defaultValue;
        ParameterUnit unit;
    } expected[] = {
        {ParameterId::tempo, "bpm", 40, 240, 68, ParameterUnit::quarterNotesPerMinute},
        {ParameterId::clickLevel, "metVol", 0, 100, 70, ParameterUnit::percent},
        {ParameterId::padLevel, "padVol", 0, 100, 45, ParameterUnit::percent},
        {ParameterId::masterLevel, "masterVol", 0, 100, 90, ParameterUnit::percent},
        {ParameterId::subdivisionLevel, "subdivisionVol", 0, 100, 50, ParameterUnit::percent},
        {ParameterId::lowCut, "lowCut", 0, 1, 0, ParameterUnit::knobPosition},
        {ParameterId::padFadeIn, "padFadeIn", 0.35, 20, 0.35, ParameterUnit::seconds},
        {ParameterId::padFadeOut, "padFadeOut", 0.35, 20, 0.35, ParameterUnit::seconds},
    };
    // A parameter added to the table without a row here fails at this point, before the rows are
    // compared.
    ASSERT_EQ(std::size(expected), kParameters.size());
    for (const auto& e : expected) {
        const Parameter& p = parameter(e.id);
        SCOPED_TRACE(e.key);
        EXPECT_EQ(p.id, e.id);
        EXPECT_EQ(p.key, e.key);
        EXPECT_EQ(p.minimum, e.minimum);
        EXPECT_EQ(p.maximum, e.maximum);
        EXPECT_EQ(p.defaultValue, e.defaultValue);
        EXPECT_EQ(p.unit, e.unit);
    }
}

// A song without a value means the table's default, both built and read from a file.
TEST(ParameterTable, RecordDefaultsAreTheTables) {
    for (const AppConfig& config :
         {AppConfig{}, AppConfig::fromJson(nlohmann::ordered_json::object())}) {
        EXPECT_EQ(config.bpm, params::tempo.wholeDefault());
        EXPECT_EQ(config.metVol, params::clickLevel.wholeDefault());
        EXPECT_EQ(config.padVol, params::padLevel.wholeDefault());
        EXPECT_EQ(config.masterVol, params::masterLevel.wholeDefault());
        EXPECT_EQ(config.subdivisionVol, params::subdivisionLevel.wholeDefault());
        EXPECT_EQ(config.lowCut, params::lowCut.defaultValue);
    }
    EXPECT_FALSE(AppConfig{}.toJson().contains("subdivisionVol")) << "the default is not written";
}

TEST(ParameterTable, ClampsKeepValuesInRange) {
    // Values inside the range keep their fraction, as 97.4 does, while those outside land on the
    // nearer end: 240.5 becomes 240. Both ends belong to the range.
    const struct {
        const Parameter& parameter;
        double value;
        double clamped;
    } cases[] = {
        {params::tempo, 39.9, 40}, {params::tempo, 97.4, 97.4},  {params::tempo, 240.5, 240},
        {params::tempo, kNan, 40}, {params::padLevel, -1, 0},    {params::padLevel, 100.5, 100},
        {params::lowCut, kNan, 0}, {params::lowCut, 0.25, 0.25}, {params::lowCut, 7, 1},
        {params::lowCut, -0.1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.parameter.key) + " " + std::to_string(c.value));
        EXPECT_EQ(c.parameter.clamp(c.value), c.clamped);
    }
    // The smallest 64-bit integer must clamp like any other low value, without overflowing on the
    // way.
    EXPECT_EQ(params::tempo.clampWhole(std::numeric_limits<std::int64_t>::min()), 40);
    EXPECT_EQ(params::tempo.clampWhole(241), 240);
    EXPECT_EQ(params::tempo.clampWhole(97), 97);
    EXPECT_TRUE(params::subdivisionLevel.containsWhole(0));
    EXPECT_TRUE(params::subdivisionLevel.containsWhole(100));
    EXPECT_FALSE(params::subdivisionLevel.containsWhole(101));
    EXPECT_FALSE(params::subdivisionLevel.containsWhole(-1));
}

// Gain is the percent divided by 100, limited to 0 to 1, with NaN giving silence.
TEST(ParameterTable, LevelsConvertToGainAndBack) {
    for (const Parameter& level :
         {params::clickLevel, params::padLevel, params::masterLevel, params::subdivisionLevel}) {
        SCOPED_TRACE(level.key);
        for (int percent = 0; percent <= 100; ++percent) {
            const double gain = level.gain(percent);
            EXPECT_EQ(gain, static_cast<double>(percent) / 100.0) << percent;
            // Rounding is needed because the way back may miss the whole number by a hair: 0.29 *
            // 100 in doubles is just under 29, and cutting off the fraction would show 28.
            EXPECT_EQ(std::lround(Parameter::percentOf(gain)), percent) << "shown as stored";
        }
        EXPECT_EQ(level.gain(-20), 0.0);
        EXPECT_EQ(level.gain(250), 1.0);
        EXPECT_EQ(level.gain(kNan), 0.0);
        EXPECT_EQ(level.gain(37.5), 0.375) << "a fractional percent is not rounded";
    }
    // These limit a gain directly, with no percent involved; a value within 0 to 1 passes
    // unchanged.
    EXPECT_EQ(Parameter::clampGain(kNan), 0.0);
    EXPECT_EQ(Parameter::clampGain(1.5), 1.0);
    EXPECT_EQ(Parameter::clampGain(-0.5), 0.0);
    EXPECT_EQ(Parameter::clampGain(0.1089), 0.1089);
}

// Tempo counts quarter notes whatever the metre, so a metre counted in eighths needs two clicks
// for each: at 120 bpm, 4/4 clicks 120 times a minute and 6/8 clicks 240 times.
TEST(ParameterTable, EighthNoteMetresClickTwicePerQuarter) {
    const std::pair<Metre, int> cases[] = {{Metre::twoFour, 1},    {Metre::fourFour, 1},
                                           {Metre::fiveFour, 1},   {Metre::sixEight, 2},
                                           {Metre::sevenEight, 2}, {Metre::twelveEight, 2}};
    for (const auto& [metre, clicks] : cases)
        EXPECT_EQ(clicksPerQuarter(metre), clicks) << metreInfo(metre).name;
}

}  // namespace
}  // namespace velmora
