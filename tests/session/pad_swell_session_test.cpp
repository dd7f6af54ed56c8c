// A song's pad swells through the session: recalled with the song, taken by the keys and the
// remote's "pad" command (both StageCommand::TogglePad), held in the configuration the save
// dialog stores.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "services/notes_loader.h"
#include "services/notes_path_service.h"
#include "services/pad_audio_service.h"
#include "services/setlist_storage.h"
#include "session/stage_session.h"
#include "support/session/offline_stage_session.h"
#include "support/session/tone_wav.h"

namespace velmora {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kWindow = kRate / 2;

class PadSwellSessionTest : public test::OfflineStageSession {
  protected:
    void SetUp() override {
        // Whole cycles in the half-second loop, so its seam adds nothing to the level.
        for (const char* key : {"A.mp3", "C.mp3"})
            ASSERT_TRUE(
                test::writeToneWav(getNotesDirectory() + "/Pad #0 Default/" + key, 440.0, 0.5));
        makeState();
        state->start();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return services->notes().notesPath().has_value(); }, 5000));
    }

    static AppConfig song(const char* key, double fadeIn, double fadeOut, bool swell) {
        AppConfig config;
        config.padFolder = "Pad #0 Default";
        if (key) config.noteId = key;
        config.padFadeIn = fadeIn;
        config.padFadeOut = fadeOut;
        config.padSwellOnChange = swell;
        return config;
    }

    // Waits for the key to sound without rendering, so its first frame is the next rendered.
    void waitForKey(const char* key) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return services->pad().currentNoteId() == std::optional<std::string>(key) &&
                       services->pad().currentHandle().has_value();
            },
            5000));
    }

    // The left channel's RMS in each half second of `seconds` rendered.
    std::vector<double> levels(double seconds) {
        const auto frames = static_cast<std::uint32_t>(seconds * kRate);
        const std::vector<float> out = backend->render(frames, 256);
        std::vector<double> rms;
        for (std::uint32_t start = 0; start + kWindow <= frames; start += kWindow) {
            double sum = 0.0;
            for (std::uint32_t k = start; k < start + kWindow; ++k)
                sum += static_cast<double>(out[2 * k]) * out[2 * k];
            rms.push_back(std::sqrt(sum / kWindow));
        }
        return rms;
    }
};

TEST_F(PadSwellSessionTest, TheSongsTimesShapeAKeyStartedAndStoppedByTheKeysOrTheRemote) {
    state->applyConfig(song(nullptr, 6.0, 3.0, false));
    EXPECT_EQ(services->pad().fades(), (PadAudioService::Fades{6.0, 3.0, false}));

    state->perform(stage_command::TogglePad{"A"});
    waitForKey("A");
    const std::vector<double> rise = levels(7.0);
    const double full = rise.back();
    ASSERT_GT(full, 0.01);
    for (std::size_t w = 1; w < rise.size(); ++w) EXPECT_GE(rise[w], rise[w - 1]) << w;
    // The window from 2.5 s to 3 s sits around 2.75 s of the 6 s rise.
    EXPECT_NEAR(rise[5] / full, 2.75 / 6.0, 0.02);
    EXPECT_LT(rise[11] / full, 0.99) << "not full before 6 s";

    state->perform(stage_command::TogglePad{"A"});
    const std::vector<double> fall = levels(3.5);
    EXPECT_NEAR(fall[2] / full, 1.0 - 1.25 / 3.0, 0.02);
    EXPECT_EQ(fall[6], 0.0) << "silent once the 3 s are over";
}

// The old song's key fades in 350 ms either way; the new one rises over its fade-in only when
// the new song swells its changes.
TEST_F(PadSwellSessionTest, ARecallToAnotherKeySwellsOnlyWhenTheSongSaysSo) {
    for (const bool swell : {false, true}) {
        SCOPED_TRACE(swell ? "swell" : "crossfade");
        state->applyConfig(song("C", 0.35, 0.35, false));
        waitForKey("C");
        levels(1.0);
        state->applyConfig(song("A", 2.0, 0.35, swell));
        waitForKey("A");
        const std::vector<double> after = levels(3.0);
        const double full = after.back();
        // From 1 s to 1.5 s: 62.5 % of a 2 s rise, or the full level at once.
        EXPECT_NEAR(after[2] / full, swell ? 0.625 : 1.0, 0.02);
        state->stopAll();
        levels(1.0);
    }
}

// The save dialog stores the session's configuration: what the row set is in it, and reaches
// the pad at once; a recalled song brings its own.
TEST_F(PadSwellSessionTest, ValuesSetOnThePanelAreStoredWithTheSongAndRecalled) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->setlist().loaded(); }, 5000));
    state->applyPanelConfig(state->config().copyWith(
        {.padFadeIn = 12.0, .padFadeOut = 50.0, .padSwellOnChange = true}));
    EXPECT_EQ(services->pad().fades(), (PadAudioService::Fades{12.0, 20.0, true}))
        << "kept within the table's range";
    state->saveNewSong("Swell");
    const std::vector<SetlistSong> stored = SetlistStorage(store).load();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back().config.padFadeIn, 12.0);
    EXPECT_TRUE(stored.back().config.padSwellOnChange);

    // A song at the defaults: a pad from silence at full level at once, as it always was.
    state->applyConfig(AppConfig{});
    EXPECT_EQ(services->pad().fades(), (PadAudioService::Fades{0.0, 0.35, false}));
    state->applyConfig(stored.back().config);
    EXPECT_EQ(services->pad().fades().fadeInSeconds, 12.0);
}

}  // namespace
}  // namespace velmora
