// A song with a click map on the stage: the section heard is known and shown, a section command
// lands on the next bar line, and the map's end stops the click as the musician sees it.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "audio/click_map_timeline.h"
#include "models/section_click_map.h"
#include "song_transition_fixture.h"

namespace velmora::test {
namespace {

SongSection section(const char* name, std::uint32_t bars, Metre metre) {
    SongSection made;
    made.name = name;
    made.bars = bars;
    made.metre = metre;
    made.bpm = 120;
    return made;
}

AppConfig mappedSong() {
    AppConfig config = clickSong(120, false);
    config.sections = {section("Intro", 2, Metre::fourFour),
                       section("Refrão 1", 1, Metre::threeFour)};
    return config.copyWith({.sections = config.sections});
}

class SongMapTest : public SongTransitionFixture {
  protected:
    void SetUp() override { startWith({mappedSong()}, TransitionOptions{}); }

    // Frames of one beat at 120 per minute.
    static constexpr std::uint64_t kBeat = kRate / 2;
};

TEST_F(SongMapTest, TheSectionHeardIsKnownAndTheEndStopsTheClick) {
    QSignalSpy started(state.get(), &StageSession::sectionStarted);
    QSignalSpy running(state.get(), &StageSession::metronomeChanged);
    press(stage_command::SelectSong{0});
    ASSERT_TRUE(state->metronomeRunning());
    play(kBeat);
    ASSERT_TRUE(state->currentSection());
    EXPECT_EQ(*state->currentSection(), (HeardSection{0, "Intro", 1, 2, 4}));

    play(8 * kBeat);
    ASSERT_TRUE(state->currentSection());
    EXPECT_EQ(*state->currentSection(), (HeardSection{1, "Refrão 1", 1, 1, 3}));
    ASSERT_EQ(started.count(), 2);
    EXPECT_EQ(started.at(1).at(0).toInt(), 1);

    running.clear();
    play(4 * kBeat);
    EXPECT_FALSE(state->metronomeRunning()) << "the map's last bar ends the click";
    EXPECT_GE(running.count(), 1);
    EXPECT_FALSE(state->currentSection());

    // Every click where the map's timeline puts it: 2 bars of 4, 1 of 3.
    const std::vector<ClickMapSection> map = clickMapSections(mappedSong().sections);
    const std::vector<std::uint64_t> heard = onsets();
    ASSERT_EQ(heard.size(), 11U);
    const ClickMapTimeline plan(map, kRate, heard.front());
    for (std::uint64_t k = 0; k < heard.size(); ++k) EXPECT_EQ(heard[k], plan.click(k)->frame);
}

TEST_F(SongMapTest, DownGoesOnToTheNextSectionOnTheNextBarLine) {
    press(stage_command::SelectSong{0});
    play(kBeat + kBeat / 2);
    press(stage_command::NextSection{});
    play(3 * kBeat);
    ASSERT_TRUE(state->currentSection());
    EXPECT_EQ(state->currentSection()->index, 1) << "from the second bar line on";
    const std::vector<std::uint64_t> heard = onsets();
    ASSERT_GE(heard.size(), 5U);
    // The fifth click is the first of the chorus: one bar of the intro, then the jump.
    EXPECT_EQ(heard[4] - heard[0], 4 * kBeat);
}

TEST_F(SongMapTest, StoppingTheClickForgetsTheSection) {
    QSignalSpy changed(state.get(), &StageSession::sectionChanged);
    press(stage_command::SelectSong{0});
    play(kBeat);
    ASSERT_TRUE(state->currentSection());
    changed.clear();
    press(stage_command::ToggleClick{});
    EXPECT_FALSE(state->currentSection());
    EXPECT_EQ(changed.count(), 1);
}

}  // namespace
}  // namespace velmora::test
