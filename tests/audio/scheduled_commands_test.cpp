// Commands stamped with a stream frame take effect on exactly that frame, whatever the blocks,
// and a voice that follows another starts where the other had reached in its loop.
#include <gtest/gtest.h>

#include "engine_test_fixture.h"

namespace velmora::test {
namespace {

// A sound whose every sample tells its own position: frame i holds i / frames on both sides.
DecodedAudio rampSound(std::uint32_t frames) {
    DecodedAudio audio;
    audio.sampleRate = kRate;
    audio.samples.resize(2 * static_cast<std::size_t>(frames));
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float value = static_cast<float>(i) / static_cast<float>(frames);
        audio.samples[2 * i] = value;
        audio.samples[2 * i + 1] = value;
    }
    return audio;
}

class ScheduledCommandsTest : public EngineTest {};

TEST_F(ScheduledCommandsTest, AStartAndAFadeLandOnTheirFrameWhateverTheBlocks) {
    const SoundHandle level = adopt(constantSound(0.5F, 0.5F, kRate));
    for (const std::uint32_t seed : {1U, 2U, 3U}) {
        SCOPED_TRACE(seed);
        const VoiceHandle old = engine().start(level, VoiceStart{.looping = true});
        const std::uint64_t first = engine().framesRendered();
        render(333, 333);
        const std::uint64_t frame = first + 5000 + seed * 37;
        engine().setCommandFrame(frame);
        engine().fadeOutAndStop(old, 0.01);
        const VoiceHandle fresh =
            engine().start(level, VoiceStart{.volume = 0.25, .looping = true});
        engine().setCommandFrame(0);
        const std::vector<float> out = renderInRandomBlocks(8000, seed);
        const auto at = [&](std::uint64_t streamFrame) {
            return out[2 * (streamFrame - first - 333)];
        };
        EXPECT_FLOAT_EQ(at(frame - 1), 0.5F) << "the old voice alone, at its level";
        // On the frame itself the old voice has begun its 441-frame fade and the new one sounds.
        EXPECT_FLOAT_EQ(at(frame), 0.5F * (1.0F - 1.0F / 441.0F) + 0.125F);
        EXPECT_FLOAT_EQ(at(frame + 441), 0.125F) << "the fade is over, the new voice alone";
        engine().stop(fresh);
        render(64);
    }
}

TEST_F(ScheduledCommandsTest, AStopTakesBackAStartStillWaiting) {
    const SoundHandle level = adopt(constantSound(0.5F, 0.5F, kRate));
    engine().setCommandFrame(engine().framesRendered() + 1000);
    const VoiceHandle waiting = engine().start(level, VoiceStart{.looping = true});
    engine().setCommandFrame(0);
    render(100);
    engine().stop(waiting);
    const std::vector<float> out = render(3000);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0F; }));
    render(10);
    EXPECT_FALSE(engine().isValidVoiceHandle(waiting)) << "its slot came back";
}

// What the musician does while a start waits for its frame reaches that voice: a level or a
// route becomes part of the start, an end (given now, or stamped for the same frame by a
// second recall) takes the start back, so nothing of it is ever heard.
TEST_F(ScheduledCommandsTest, AVoiceWaitingForItsFrameTakesTheCommandsMeantForIt) {
    const SoundHandle level = adopt(constantSound(0.5F, 0.5F, kRate));
    enum class Given { volume, mix, fadeNow, stopNow, fadeOnItsFrame };
    struct Case {
        const char* name;
        Given given;
        float expectedLeft;  // from the frame on, after the declick of a fader
    };
    const Case cases[] = {
        {"fader", Given::volume, 0.1F},
        {"routing to the right side", Given::mix, 0.0F},
        {"fade given now", Given::fadeNow, 0.0F},
        {"stop given now", Given::stopNow, 0.0F},
        {"fade stamped for its frame", Given::fadeOnItsFrame, 0.0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t frame = engine().framesRendered() + 3000;
        engine().setCommandFrame(frame);
        const VoiceHandle waiting =
            engine().start(level, VoiceStart{.volume = 1.0, .looping = true});
        engine().setCommandFrame(0);
        render(700, 700);
        switch (c.given) {
            case Given::volume:
                engine().setVolume(waiting, 0.2);
                break;
            case Given::mix:
                engine().setMix(waiting, 1.0, 0.0, 1.0, 0);
                break;
            case Given::fadeNow:
                engine().fadeOutAndStop(waiting, 0.35);
                break;
            case Given::stopNow:
                engine().stop(waiting);
                break;
            case Given::fadeOnItsFrame:
                engine().setCommandFrame(frame);
                engine().fadeOutAndStop(waiting, 0.35);
                engine().setCommandFrame(0);
                break;
        }
        const std::vector<float> out = renderInRandomBlocks(2300 + kFadeFrames, 7);
        EXPECT_EQ(out[2 * 2299], 0.0F) << "nothing before its frame";
        float largest = 0.0F;
        for (std::size_t i = 2300; i < out.size() / 2; ++i)
            largest = std::max({largest, std::abs(out[2 * i]), std::abs(out[2 * i + 1])});
        if (c.given == Given::volume) {
            EXPECT_FLOAT_EQ(out[2 * 2300], 0.1F) << "at the fader's level from its first frame";
        } else if (c.given == Given::mix) {
            EXPECT_FLOAT_EQ(out[2 * 2300], 0.0F);
            EXPECT_FLOAT_EQ(out[2 * 2300 + 1], 0.5F) << "on the right side from its first frame";
        } else {
            EXPECT_EQ(largest, 0.0F) << "taken back: never heard";
            render(10);
            EXPECT_FALSE(engine().isValidVoiceHandle(waiting)) << "its slot came back";
        }
        if (engine().isValidVoiceHandle(waiting)) engine().stop(waiting);
        render(64);
    }
}

// A fader given now wins over a level still waiting for a bar line, and a fade given now over
// a fade still waiting: the voice fades from now and is gone a fade's length later.
TEST_F(ScheduledCommandsTest, WhatIsGivenNowSupersedesWhatWaitsForALaterFrame) {
    const SoundHandle level = adopt(constantSound(0.5F, 0.5F, kRate));
    const VoiceHandle voice = engine().start(level, VoiceStart{.looping = true});
    render(256);
    const std::uint64_t barLine = engine().framesRendered() + 8000;
    engine().setCommandFrame(barLine);
    engine().setGlobalVolume(0.5);
    engine().fadeOutAndStop(voice, 0.35);
    engine().setCommandFrame(0);
    engine().setGlobalVolume(0.8);
    engine().fadeOutAndStop(voice, 0.35);
    const std::vector<float> out = renderInRandomBlocks(kFadeFrames + 10, 3);
    EXPECT_LT(out[2 * 4000], 0.5F * 0.8F * 0.8F) << "fading from now, not from the bar line";
    EXPECT_EQ(out[2 * (kFadeFrames + 5)], 0.0F) << "over a fade's length after it was given";
    EXPECT_FALSE(engine().isValidVoiceHandle(voice));
    const VoiceHandle next = engine().start(level, VoiceStart{.looping = true});
    const std::vector<float> after = render(9000);
    EXPECT_FLOAT_EQ(after.back(), 0.4F) << "the master stays at the fader's 0.8";
    engine().stop(next);
}

TEST_F(ScheduledCommandsTest, AFollowingVoiceTakesUpTheSameFractionOfItsLoop) {
    const SoundHandle shortLoop = adopt(rampSound(10000));
    const SoundHandle longLoop = adopt(rampSound(30000));
    const VoiceHandle old = engine().start(shortLoop, VoiceStart{.looping = true});
    render(2500, 500);  // a quarter of the short loop
    engine().stop(old);
    const VoiceHandle following =
        engine().start(longLoop, VoiceStart{.follow = old, .looping = true});
    const std::vector<float> out = render(10);
    EXPECT_FLOAT_EQ(out[0], 0.25F) << "a quarter into the long loop";
    engine().stop(following);

    // Following a voice that has just ended: where it would have been by now.
    const VoiceHandle second = engine().start(shortLoop, VoiceStart{.looping = true});
    render(1000, 500);
    engine().stop(second);
    render(500, 500);
    engine().start(longLoop, VoiceStart{.follow = second, .looping = true});
    const std::vector<float> later = render(10);
    EXPECT_FLOAT_EQ(later[0], 0.15F);
}

}  // namespace
}  // namespace velmora::test
