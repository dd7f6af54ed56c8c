/*
 * Checks what voices sound like, sample by sample: fades, timed stops, mix glides, loops, handle
 * reuse and global volume. Sounds are mostly constant levels, so each output sample is simply
 * level times gain and a wrong gain or a wrong frame shows directly. Output is interleaved stereo,
 * with frame k at 2 * k for left and 2 * k + 1 for right. Several tests repeat or split their
 * rendering over odd block sizes, because results must not depend on how the device slices its
 * requests.
 */
#include <cmath>

#include "audio/command_frame_scope.h"
#include "engine_test_fixture.h"

namespace velmora::test {
namespace {

// 0.5 is exact in binary, and so are its products with the gains 0.25 and 0.5, which lets settled
// output be compared with EXPECT_EQ instead of a tolerance.
constexpr float kLevel = 0.5f;
// About 3.16e-5 of full scale.
const double kMinus90Dbfs = std::pow(10.0, -90.0 / 20.0);

class EngineVoiceTest : public EngineTest {};

TEST_F(EngineVoiceTest, FadeOutEndsOnTheSameFrameAtEveryBufferSize) {
    for (std::uint32_t block : {1u, 2u, 3u, 7u, 64u, 255u, 256u, 1000u, 1024u, 2048u}) {
        SCOPED_TRACE(block);
        // The channels get different levels so that a swap or a shared gain would be noticed.
        const SoundHandle sound = adopt(constantSound(kLevel, kLevel / 2, 44100));
        const VoiceHandle voice = engine().start(sound, VoiceStart{.looping = true});
        render(1000, block);
        engine().fadeOutAndStop(voice, 0.35);
        // 0.35 s is 15435 frames at 44.1 kHz, which is kFadeFrames; the extra 3000 frames show the
        // silence after the stop.
        const std::vector<float> out = render(kFadeFrames + 3000, block);

        for (std::uint32_t k : {0u, 1u, 5000u, 10000u, kFadeFrames - 2}) {
            // The gain has already dropped one step on the first frame, hence k + 1. On frame
            // kFadeFrames - 2 it is 1/15435, so the left sample is about 3.2e-5: tiny, but not yet
            // zero.
            const double gain = 1.0 - static_cast<double>(k + 1) / kFadeFrames;
            EXPECT_NEAR(out[2 * k], kLevel * gain, 1e-6) << "frame " << k;
            EXPECT_NEAR(out[2 * k + 1], kLevel / 2 * gain, 1e-6) << "frame " << k;
        }
        EXPECT_GT(out[2 * (kFadeFrames - 2)], 0.0f);
        // The last frame before the stop is already at the target, so stopping cuts nothing.
        EXPECT_LT(std::abs(out[2 * (kFadeFrames - 1)]), kMinus90Dbfs);
        // Exact zero is required here, as the voice must be gone and not just quiet. ASSERT ends
        // the test at the first bad sample instead of reporting thousands.
        for (std::size_t i = 2 * kFadeFrames; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0.0f) << "sample " << i;
        EXPECT_FALSE(engine().isValidVoiceHandle(voice));
        // Each round removes its sound, so nothing of it leaks into the mix of the next block
        // size.
        engine().disposeSource(sound);
    }
}

TEST_F(EngineVoiceTest, StopGivenForAFrameLandsOnItAtEveryBufferSize) {
    for (const std::uint32_t frames : {0u, 1u, 441u, 15435u, 22050u}) {
        for (std::uint32_t block : {1u, 7u, 256u, 2048u}) {
            SCOPED_TRACE(testing::Message() << frames << " frames on, block " << block);
            const SoundHandle sound = adopt(constantSound(kLevel, kLevel, 1000));
            const VoiceHandle voice = engine().start(sound, VoiceStart{.looping = true});
            render(333, block);
            {
                // The target is an absolute frame, counted from what has been rendered so far. The
                // braces end the scope right after the stop, so the frame applies to that command
                // and not to later ones.
                const CommandFrameScope at(engine(), engine().framesRendered() + frames);
                engine().stop(voice);
            }
            const std::vector<float> out = render(frames + 500, block);
            // With 0 frames there is no earlier frame to look at, and the unsigned index would
            // wrap around.
            if (frames > 0) {
                EXPECT_EQ(out[2 * (frames - 1)], kLevel);
            }
            // A timed stop cuts without a fade: for 441, frame 440 still has the full level and
            // frame 441 is zero. The 1000-frame sound loops, so this silence cannot be its natural
            // end.
            EXPECT_EQ(out[2 * frames], 0.0f);
            EXPECT_FALSE(engine().isValidVoiceHandle(voice));
            engine().disposeSource(sound);
        }
    }
}

TEST_F(EngineVoiceTest, MixChangeOnASoundingVoiceGlidesWithoutSteps) {
    const SoundHandle sound = adopt(constantSound(kLevel, kLevel, 1000));
    const VoiceHandle voice = engine().start(sound, VoiceStart{.looping = true});
    // The voice must have been heard before the change; otherwise the new mix would apply at once
    // instead of gliding.
    render(100, 7);
    engine().setMix(voice, 0.25, 1.0, 0.0, 0);
    const std::vector<float> out = render(2 * kDeclickFrames, 7);

    // Left follows the volume from 1 to 0.25, right the volume times the side gain 1 -> 0.
    for (std::uint32_t k = 0; k < kDeclickFrames; ++k) {
        const double t = static_cast<double>(k + 1) / kDeclickFrames;
        const double volume = 1.0 - 0.75 * t;
        ASSERT_NEAR(out[2 * k], kLevel * volume, 1e-6) << k;
        // Volume and side gain glide together, so the right channel follows the product of two
        // ramps. At k = 110, t is about 0.502 and the sample 0.5 * 0.623 * 0.498, about 0.155.
        ASSERT_NEAR(out[2 * k + 1], kLevel * volume * (1.0 - t), 1e-6) << k;
    }
    for (std::uint32_t k = kDeclickFrames; k < 2 * kDeclickFrames; ++k) {
        ASSERT_EQ(out[2 * k], kLevel * 0.25f);
        ASSERT_EQ(out[2 * k + 1], 0.0f);
    }
}

// A fader moved between the start and the voice's first block must not glide in from the
// start's values: nothing of the voice has been heard yet.
TEST_F(EngineVoiceTest, VoiceChangedBeforeItsFirstBlockSoundsRightFromItsFirstFrame) {
    const SoundHandle sound = adopt(constantSound(kLevel, kLevel, 1000));
    const VoiceHandle voice =
        engine().start(sound, VoiceStart{.left = 1.0, .right = 0.0, .looping = true});
    engine().setMix(voice, 0.5, 0.0, 1.0, 0);
    const std::vector<float> out = render(10, 3);
    for (std::uint32_t k = 0; k < 10; ++k) {
        // The voice was started on the left, so any trace of the start's gains would show up here
        // as a non-zero sample.
        EXPECT_EQ(out[2 * k], 0.0f);
        EXPECT_EQ(out[2 * k + 1], kLevel * 0.5f);
    }
}

TEST_F(EngineVoiceTest, StartSideGainsPlaceTheVoiceFromItsFirstFrame) {
    struct Case {
        float left;
        float right;
    };
    for (const Case c : {Case{1.0f, 1.0f}, Case{1.0f, 0.0f}, Case{0.0f, 1.0f}, Case{1.0f, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.right);
        const SoundHandle sound = adopt(constantSound(kLevel, kLevel, 100));
        const VoiceHandle voice =
            engine().start(sound, VoiceStart{.left = c.left, .right = c.right, .looping = true});
        const std::vector<float> out = render(4);
        EXPECT_EQ(out[0], kLevel * c.left);
        EXPECT_EQ(out[1], kLevel * c.right);
        // The voice loops, so it has to be stopped or it would add to the next case's output.
        engine().stop(voice);
        engine().disposeSource(sound);
    }
}

TEST_F(EngineVoiceTest, LoopsRepeatTheWholeSoundWithoutASeam) {
    DecodedAudio ramp;
    ramp.sampleRate = kRate;
    for (int i = 0; i < 1000; ++i) {
        ramp.samples.push_back(static_cast<float>(i) / 1000.0f);
        // Right mirrors left with the opposite sign, which exposes swapped channels as well as a
        // misplaced wrap.
        ramp.samples.push_back(-static_cast<float>(i) / 1000.0f);
    }
    engine().start(adopt(ramp), VoiceStart{.looping = true});
    // 333 does not divide 1000, so the loop wraps inside a block: the fourth block covers frames
    // 999 to 1331 and has to continue with sound frame 0 after its first frame.
    const std::vector<float> out = render(2500, 333);
    for (std::size_t k = 0; k < 2500; ++k) {
        ASSERT_EQ(out[2 * k], ramp.samples[2 * (k % 1000)]) << k;
        ASSERT_EQ(out[2 * k + 1], ramp.samples[2 * (k % 1000) + 1]) << k;
    }
}

TEST_F(EngineVoiceTest, OneShotVoiceEndsWithItsSound) {
    const VoiceHandle voice = engine().start(adopt(constantSound(kLevel, kLevel, 300)), {});
    // The sound ends 44 frames into the fifth block of 64, so the rest of that block must be
    // silent.
    const std::vector<float> out = render(400, 64);
    EXPECT_EQ(out[2 * 299], kLevel);
    EXPECT_EQ(out[2 * 300], 0.0f);
    EXPECT_FALSE(engine().isValidVoiceHandle(voice));
}

TEST_F(EngineVoiceTest, StopSilencesAtOnceAndAStaleHandleNeverReachesTheSlotsNextVoice) {
    const SoundHandle sound = adopt(constantSound(kLevel, kLevel, 1000));
    const VoiceHandle first = engine().start(sound, VoiceStart{.looping = true});
    render(10);
    engine().stop(first);
    EXPECT_FALSE(engine().isValidVoiceHandle(first));
    EXPECT_EQ(render(1)[0], 0.0f);

    const VoiceHandle second = engine().start(sound, VoiceStart{.looping = true});
    // The test depends on this reuse: with a different slot, the stale commands below would prove
    // nothing.
    EXPECT_EQ(voiceSlotOf(second), voiceSlotOf(first));
    EXPECT_NE(second, first);
    // Commands on a stale handle are ignored without throwing. Had either one reached the new
    // voice, the next sample would be below kLevel.
    engine().setVolume(first, 0.0);
    engine().stop(first);
    EXPECT_TRUE(engine().isValidVoiceHandle(second));
    EXPECT_EQ(render(1)[0], kLevel);
}

TEST_F(EngineVoiceTest, DisposingASoundStopsItsVoicesAndForgetsIt) {
    const SoundHandle sound = adopt(constantSound(kLevel, kLevel, 1000));
    // A level of its own tells the voices apart: once the sound is disposed, exactly 0.25 must
    // remain of the mix.
    const SoundHandle other = adopt(constantSound(0.25f, 0.25f, 1000));
    const VoiceHandle a = engine().start(sound, VoiceStart{.looping = true});
    const VoiceHandle b = engine().start(sound, VoiceStart{.looping = true});
    const VoiceHandle c = engine().start(other, VoiceStart{.looping = true});
    render(10);
    engine().disposeSource(sound);
    EXPECT_FALSE(engine().isValidVoiceHandle(a));
    EXPECT_FALSE(engine().isValidVoiceHandle(b));
    EXPECT_TRUE(engine().isValidVoiceHandle(c));
    EXPECT_EQ(render(1)[0], 0.25f);
    EXPECT_FALSE(engine().isValidSound(sound));
    EXPECT_THROW(engine().start(sound, {}), AudioEngineError);
    // Unlike a stale voice handle, a disposed sound handle makes these calls throw.
    EXPECT_THROW(engine().disposeSource(sound), AudioEngineError);
}

class ConstantSource : public AudioSource {
  public:
    void renderAdd(const RenderBlock& block) noexcept override {
        // Blocks must follow each other without a hole or an overlap. The expectation starts at
        // frame 0, so the source has to be attached before anything is rendered.
        if (block.firstFrame != expectedFirstFrame) gaps = true;
        expectedFirstFrame = block.firstFrame + block.frames;
        // Two samples per frame, added to the buffer so that what is already in it survives.
        for (std::uint32_t i = 0; i < 2 * block.frames; ++i) block.interleavedStereo[i] += 0.125f;
    }
    std::uint64_t expectedFirstFrame = 0;
    bool gaps = false;
};

TEST_F(EngineVoiceTest, GlobalVolumeScalesTheVoicesButNotTheAttachedSources) {
    ConstantSource click;
    engine().attachSource(&click);
    engine().start(adopt(constantSound(kLevel, kLevel, 1000)), VoiceStart{.looping = true});
    engine().setGlobalVolume(0.5);
    const std::vector<float> out = render(1000, 100);
    // The voice gives 0.5 * 0.5 = 0.25 and the source its full 0.125, together 0.375. If the
    // global volume reached the source too, the sum would be 0.3125.
    EXPECT_FLOAT_EQ(out[2 * 999], kLevel * 0.5f + 0.125f);
    EXPECT_FALSE(click.gaps);
    // Detaching ends the engine's use of this local and lets the last check hear the voice alone.
    engine().detachSource(&click);
    EXPECT_FLOAT_EQ(render(1)[0], kLevel * 0.5f);
}

}  // namespace
}  // namespace velmora::test
