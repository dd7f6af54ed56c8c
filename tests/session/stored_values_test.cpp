// A song from a file or an old version may hold levels and tempos no control can make: the
// song keeps them, but what is heard, and what the panels show, stays within the controls'
// ranges, with one debug line per recall that had to bring something into range.
#include <gtest/gtest.h>

#include <QTest>
#include <iostream>

#include "audio/audio_engine.h"
#include "platform/preferences_store.h"
#include "services/metronome_service.h"
#include "services/pad_audio_service.h"
#include "services/setlist_storage.h"
#include "session/stage_session.h"
#include "support/session/log_capture.h"
#include "support/session/offline_stage_session.h"

namespace velmora {
namespace {

struct StoredCase {
    std::int64_t stored;
    std::int64_t heardVolume;  // volumes: what a level of `stored` plays as, in percent
    std::int64_t heardBpm;     // as a tempo
};

class StoredValuesTest : public test::OfflineStageSession {};

TEST_F(StoredValuesTest, LevelsAndTempoOutsideTheControlsPlayAtTheirNearestEnd) {
    const StoredCase cases[] = {{-5, 0, 40},     {0, 0, 40},      {39, 39, 40},
                                {100, 100, 100}, {101, 100, 101}, {241, 100, 240},
                                {500, 100, 240}, {1600, 100, 240}};
    std::vector<SetlistSong> songs;
    for (const StoredCase& c : cases) {
        AppConfig config;
        config.masterVol = c.stored;
        config.padVol = c.stored;
        config.metVol = c.stored;
        config.bpm = c.stored;
        config.lowCut = static_cast<double>(c.stored) / 100.0;
        songs.push_back({"song" + std::to_string(c.stored), "Song", config});
    }
    SetlistStorage(store).save(songs);
    makeState();
    state->start();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return state->setlist().songs().size() == songs.size(); }, 5000));

    std::cout << "| stored | master heard | pad heard | click heard | tempo heard | screen shows "
                 "(master/pad/click/tempo) |\n";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const StoredCase& c = cases[i];
        SCOPED_TRACE(c.stored);
        test::LogCapture log;
        state->recallSongAt(static_cast<int>(i));
        const double volume = static_cast<double>(c.heardVolume) / 100.0;
        EXPECT_DOUBLE_EQ(engine->globalVolume(), volume);
        EXPECT_DOUBLE_EQ(services->pad().volume(), volume);
        EXPECT_DOUBLE_EQ(services->metronome().metVolume(), volume);
        EXPECT_EQ(services->metronome().bpm(), c.heardBpm);
        EXPECT_DOUBLE_EQ(services->pad().lowCut(), std::clamp(volume, 0.0, 1.0));
        const AppConfig& shown = state->config();
        EXPECT_EQ(shown.masterVol, c.heardVolume);
        EXPECT_EQ(shown.padVol, c.heardVolume);
        EXPECT_EQ(shown.metVol, c.heardVolume);
        EXPECT_EQ(shown.bpm, c.heardBpm);
        const bool clamped = c.heardVolume != c.stored || c.heardBpm != c.stored;
        EXPECT_EQ(log.count(QStringLiteral("[Home] Song values out of range")), clamped ? 1 : 0);
        EXPECT_EQ(state->setlist().songs()[i]->config.masterVol, c.stored)
            << "the song keeps its values";
        std::cout << "| " << c.stored << " | " << engine->globalVolume() * 100 << " % | "
                  << services->pad().volume() * 100 << " % | "
                  << services->metronome().clickLevel() * 100 << " % | "
                  << services->metronome().bpm() << " | " << shown.masterVol << "/" << shown.padVol
                  << "/" << shown.metVol << "/" << shown.bpm << " |\n";
    }
    // Stored back as they were, whatever was played.
    EXPECT_EQ(SetlistStorage(store).load(), songs);
}

}  // namespace
}  // namespace velmora
