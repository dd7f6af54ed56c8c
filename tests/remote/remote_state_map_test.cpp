// The phone's view of a song with a click map: the song's sections, and the section and bar
// heard while the map plays; nothing of a section once it has stopped.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "remote/remote_state.h"
#include "services/setlist_storage.h"
#include "support/session/offline_stage_session.h"

namespace velmora::test {
namespace {

// Renders a song with two sections offline and compares what RemoteState reports before, during
// and after playing. SetUp saves the song before the state is made and started, then waits for it
// to load. play() moves time on by rendering frames, so the position heard depends on the frame
// count and not on the clock.
class RemoteStateMapTest : public OfflineStageSession {
  protected:
    void SetUp() override {
        engine->attachSource(&generator);
        AppConfig song;
        song.metronomeOn = true;
        SongSection intro;
        intro.name = "Intro";
        intro.bars = 1;
        intro.bpm = 120;
        // Copied from the intro, so it keeps 120 bpm and differs only in name and length.
        SongSection chorus = intro;
        chorus.name = "Refrão 1";
        chorus.bars = 2;
        song = song.copyWith({.sections = std::vector<SongSection>{intro, chorus}});
        ASSERT_TRUE(SetlistStorage(store).save({SetlistSong{"m", "Mapa", song, {}}}));
        makeState();
        state->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->setlist().songs().size() == 1; }, 5000));
    }

    // Works in whole blocks of 256, rounding up: 110250 frames take 431 blocks, or 110336 frames.
    // Ticks and events are delivered after each block, so the state keeps up with the sound.
    void play(std::uint64_t frames) {
        for (std::uint64_t done = 0; done < frames; done += 256) {
            backend->render(256, 256);
            generator.deliverHeardTicks();
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(RemoteStateMapTest, TheSongsSectionsAndTheSectionHeard) {
    EXPECT_TRUE(RemoteState::of(*state)["section"].isNull()) << "nothing plays yet";
    state->perform(stage_command::SelectSong{0});
    const QJsonArray sections = RemoteState::of(*state)["sections"].toArray();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[1].toObject()["name"].toString(), QStringLiteral("Refrão 1"));
    EXPECT_EQ(sections[1].toObject()["bars"].toInt(), 2);

    play(5 * 22050);  // a bar and a beat at 120
    // Five beats of 22050 frames pass the one-bar intro, so the second section is heard: index 1
    // counts from 0, while bar 1 counts from 1.
    const QJsonObject heard = RemoteState::of(*state)["section"].toObject();
    EXPECT_EQ(heard["index"].toInt(), 1);
    EXPECT_EQ(heard["name"].toString(), QStringLiteral("Refrão 1"));
    EXPECT_EQ(heard["bar"].toInt(), 1);
    EXPECT_EQ(heard["bars"].toInt(), 2);

    state->perform(stage_command::StopClick{});
    EXPECT_TRUE(RemoteState::of(*state)["section"].isNull());
}

}  // namespace
}  // namespace velmora::test
