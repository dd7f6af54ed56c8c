/*
 * Feeds TapTempo made-up press times and checks the tempo each press returns. The clock is a
 * callable passed to the constructor, so no test waits in real time. A table covers pauses,
 * clamping and rounding; two further tests step the clock by hand to check which presses stay
 * recorded.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "session/tap_tempo.h"

namespace velmora {
namespace {

struct TapCase {
    const char* name;
    std::vector<std::int64_t> tapsMicros;
    // Needs one entry per tap, because the loop indexes it with the tap's number.
    std::vector<std::optional<std::int64_t>> tempos;  // after each tap
};

constexpr std::int64_t ms(double millis) {
    return static_cast<std::int64_t>(millis * 1000);
}

TEST(TapTempo, TapTempoTable) {
    const std::optional<std::int64_t> none;
    const std::vector<TapCase> cases = {
        {"steady 500 ms", {0, ms(500), ms(1000), ms(1500)}, {none, 120, 120, 120}},
        {"pause over 2 s starts anew", {0, ms(2500)}, {none, none}},
        {"exactly 2000 ms keeps the series, 30 clamps to 40", {0, ms(2000)}, {none, 40}},
        {"2000.999 ms is still 2000 whole ms", {0, ms(2000.999)}, {none, 40}},
        {"2001 ms starts anew", {0, ms(2001)}, {none, none}},
        {"300 clamps to 240", {0, ms(200)}, {none, 240}},
        {"333 and 334 ms: mean 333.5 gives 179.91", {0, ms(333), ms(667)}, {none, 180, 180}},
        {"intervals are truncated to whole ms", {0, ms(500.999)}, {none, 120}},
        {"same millisecond gives nothing", {0, 500}, {none, none}},
        {"rounding halves away from zero: 60000/480 = 125", {0, ms(480)}, {none, 125}},
        {"clock going backwards starts anew", {ms(1000), ms(400)}, {none, none}},
    };
    for (const TapCase& c : cases) {
        std::size_t next = 0;
        // Each clock read consumes one tap, so handleTap must read the clock exactly once per
        // press; a second read would run past the list.
        TapTempo state([&] { return c.tapsMicros[next++]; });
        for (std::size_t i = 0; i < c.tapsMicros.size(); ++i) {
            EXPECT_EQ(state.handleTap(), c.tempos[i]) << c.name << ", tap " << i;
        }
    }
}

TEST(TapTempo, KeepsTheLastSixPresses) {
    std::int64_t now = 0;
    TapTempo state([&] { return now; });
    // The first interval is slow; once it drops out of the six, only 600 ms intervals remain.
    state.handleTap();
    now = ms(1500);
    for (int i = 0; i < 6; ++i) {
        // Presses fall at 1500, 2100 and so on to 4500 ms. At i == 4 the intervals still average
        // (1500 + 4 * 600) / 5 = 780 ms, about 77 bpm.
        const auto tempo = state.handleTap();
        now += ms(600);
        if (i == 5) {
            EXPECT_EQ(tempo, 100);
        } else {
            // Stops the test before an empty optional is dereferenced below.
            ASSERT_TRUE(tempo.has_value());
            EXPECT_LT(*tempo, 100) << "tap " << i << " still averages the slow interval";
        }
    }
    EXPECT_EQ(state.tapTimes().size(), 6u);
    EXPECT_EQ(state.tapTimes().front(), ms(1500)) << "the press at 0 dropped out";
}

TEST(TapTempo, SameMillisecondPressStaysRecorded) {
    std::int64_t now = 0;
    TapTempo state([&] { return now; });
    state.handleTap();
    now = 300;
    EXPECT_EQ(state.handleTap(), std::nullopt);
    EXPECT_EQ(state.tapTimes().size(), 2u);
    now = ms(500);
    // 499.7 ms truncates to 499, and 60000 / 249.5 gives 240; without the press at 300
    // microseconds it would be 120.
    EXPECT_EQ(state.handleTap(), 240) << "mean (0 + 499) / 2 ms";
}

}  // namespace
}  // namespace velmora
