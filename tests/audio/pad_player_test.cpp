/*
 * Checks how the pad player turns calls into engine commands and what then comes out of the
 * render. Sounds with constant samples are used, so a change in the output comes from gains,
 * filters or fades and not from the material. The command count is read around a call, while the
 * sound tests look at single frames.
 */
#include <gtest/gtest.h>

#include <functional>

#include "audio/pad_player.h"
#include "engine_test_fixture.h"

namespace velmora::test {
namespace {

class PadPlayerTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_player = std::make_unique<PadPlayer>(engine());
    }

    SoundHandle constantPad() { return adopt(constantSound(0.5F, 0.5F, 4410)); }

    PadPlayer& player() { return *m_player; }

  private:
    // Held by pointer so that it can be built in SetUp, after the base fixture's own setup;
    // player() may be used from then on.
    std::unique_ptr<PadPlayer> m_player;
};

// The audio thread may take the queue between any two commands; one musical change that needed
// two could be heard half done.
TEST_F(PadPlayerTest, EveryMusicalChangeIsOneCommand) {
    const SoundHandle sound = constantPad();
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The order matters: start provides the voice that the next steps change, and the fade out
    // comes last because the checks after the loop need a player without a voice.
    const std::vector<Step> steps = {
        {"start", [&] { player().start(sound); }},
        {"volume", [&] { player().setVolume(0.4); }},
        {"routing",
         [&] {
             player().setRouting({1.0, 0.0});
         }},
        {"tone",
         [&] {
             player().setTone({0.7, true});
         }},
        {"fade out", [&] { player().fadeOut(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::uint64_t before = engine().commandsSent();
        step.change();
        EXPECT_EQ(engine().commandsSent() - before, 1U);
        render(64, 64);
    }
    // Without a sounding voice the settings are only kept.
    const std::uint64_t before = engine().commandsSent();
    player().setVolume(0.9);
    player().setTone({0.0, false});
    EXPECT_EQ(engine().commandsSent(), before);
    EXPECT_DOUBLE_EQ(player().volume(), 0.9);
}

TEST_F(PadPlayerTest, AStartSoundsAtItsSettingsFromTheFirstFrame) {
    // Frames allowed before the level is compared; the tone filter may still be settling until
    // then.
    constexpr std::uint32_t kFilterSettle = 64;
    player().setVolume(0.5);
    player().setRouting({0.0, 1.0});
    player().start(constantPad());
    const std::vector<float> out = render(kFilterSettle + 1);
    for (std::uint32_t frame = 0; frame <= kFilterSettle; ++frame)
        ASSERT_EQ(out[2 * frame], 0.0F) << frame;
    EXPECT_NE(out[1], 0.0F);
    // Odd indices are the right channel: the sample 0.5 times volume 0.5 times side gain 1.0 gives
    // 0.25.
    EXPECT_NEAR(out[2 * kFilterSettle + 1], 0.25F, 1e-4F);
}

TEST_F(PadPlayerTest, AFadeOutEndsOnItsLastFrameWhateverTheBlockSize) {
    for (const std::uint32_t block : {1U, 97U, 256U, 4096U}) {
        SCOPED_TRACE(block);
        const VoiceHandle voice = player().start(constantPad());
        render(300, block);
        player().fadeOut();
        // The player lets go of the voice at once, before a frame of the fade is rendered, so the
        // handle kept from start is what the engine is asked about at the end.
        EXPECT_FALSE(player().voice());
        const std::vector<float> out = render(kFadeFrames + 10, block);
        // The gain reaches 0 on the fade's last frame, and the voice ends there.
        EXPECT_GT(out[2 * (kFadeFrames - 2)], 0.0F);
        // Together with the check above, this pins the end to one frame: index kFadeFrames - 2
        // still sounds, kFadeFrames - 1 is 0.
        for (std::uint32_t frame = kFadeFrames - 1; frame < kFadeFrames + 10; ++frame)
            ASSERT_EQ(out[2 * frame], 0.0F) << frame;
        EXPECT_FALSE(engine().isValidVoiceHandle(voice));
    }
}

}  // namespace
}  // namespace velmora::test
