// The pad's swells rendered offline: a rise from silence over the song's fade-in, a fall to
// silence over its fade-out, and a key change with and without the swell.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "services/audio_controller.h"
#include "services/notes_loader.h"
#include "services/pad_audio_service.h"
#include "support/session/temp_home.h"
#include "support/session/tone_wav.h"

namespace velmora::test {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kBlock = 256;
constexpr std::uint32_t kCrossfadeFrames = 15435;  // 350 ms
// The always-present low-pass rings for a few frames when a voice starts from nothing.
constexpr std::uint32_t kFilterSettle = 64;
const QString kFolder = QStringLiteral("Pad #0 Default");

constexpr std::uint32_t framesOf(double seconds) {
    return static_cast<std::uint32_t>(seconds * kRate + 0.5);
}

// A constant level, so every frame of the mix reads its gain directly.
bool writeLevelWav(const QString& path, float level) {
    return test::writeFloatWav(path, std::vector<float>(2 * kRate, level), kRate);
}

class PadSwellTest : public ::testing::Test {
  protected:
    PadSwellTest() {
        m_engine.init();
        m_loader.apply(m_home.notesPath(), {});
        QDir().mkpath(m_home.notesPath() + "/" + kFolder);
        EXPECT_TRUE(writeLevelWav(m_home.notesPath() + "/" + kFolder + "/A.mp3", 0.5f));
        EXPECT_TRUE(writeLevelWav(m_home.notesPath() + "/" + kFolder + "/B.mp3", 0.25f));
    }

    void play(const char* id) {
        QFuture<void> done = m_service.playNote(Note{id, id, {std::string(id) + ".mp3"}}, kFolder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 10000));
    }
    // The left channel of the mix, one value per frame.
    std::vector<float> renderLeft(std::uint32_t frames) {
        const std::vector<float> out = m_backend->render(frames, kBlock);
        std::vector<float> left(frames);
        for (std::uint32_t k = 0; k < frames; ++k) left[k] = out[2 * k];
        return left;
    }

    TempHome m_home;
    NotesLoader m_loader;
    OfflineBackend* m_backend = new OfflineBackend;
    AudioEngine m_engine{std::unique_ptr<AudioBackend>(m_backend)};
    AudioController m_audio{m_engine};
    PadAudioService m_service{m_loader, m_audio};
};

TEST_F(PadSwellTest, ASwellFromSilenceRisesInAStraightLineAndIsFullExactlyAtItsEnd) {
    m_service.setFades({.fadeInSeconds = 12.0, .fadeOutSeconds = 0.35, .swellOnChange = false});
    play("A");
    const std::uint32_t swell = framesOf(12.0);
    const std::vector<float> left = renderLeft(swell + kRate);

    float before = 0.0f;
    for (std::uint32_t k = kFilterSettle; k < swell; ++k) {
        ASSERT_GE(left[k], before - 1e-6f) << "frame " << k << ": the rise never dips";
        before = left[k];
        ASSERT_NEAR(left[k], 0.5 * (k + 1.0) / swell, 2e-6) << k;
    }
    // Not full a block before the end, full from its last frame on.
    EXPECT_LT(left[swell - 1 - kBlock], 0.5f * (1.0f - 1e-4f));
    EXPECT_NEAR(left[swell - 1], 0.5f, 1e-6f);
    for (std::uint32_t k = swell; k < swell + kRate; ++k) ASSERT_NEAR(left[k], 0.5f, 1e-6f) << k;
}

// A fader moved halfway through keeps the swell's end frame instead of jumping to the new level.
TEST_F(PadSwellTest, AVolumeChangeDuringASwellMovesItsTargetNotItsEnd) {
    m_service.setFades({.fadeInSeconds = 2.0, .fadeOutSeconds = 0.35, .swellOnChange = false});
    play("A");
    const std::uint32_t half = framesOf(1.0);
    const std::uint32_t swell = framesOf(2.0);
    const std::vector<float> first = renderLeft(half);
    // Halfway at 0.25, now heading for 0.8 x 0.5.
    m_service.setVolume(0.8);
    const std::vector<float> second = renderLeft(swell);
    EXPECT_NEAR(second[0], first.back(), 1e-3f) << "no jump at the move";
    EXPECT_LT(second[half - 1 - kBlock], 0.4f * (1.0f - 1e-4f)) << "not there early";
    EXPECT_NEAR(second[half - 1], 0.4f, 1e-6f);
    EXPECT_NEAR(second[swell - 1], 0.4f, 1e-6f);
}

TEST_F(PadSwellTest, AStopFallsToSilenceOverTheFadeOutAndKeepsItsSoundUntilThen) {
    m_service.setFades({.fadeInSeconds = 0.35, .fadeOutSeconds = 5.0, .swellOnChange = false});
    play("A");
    renderLeft(framesOf(1.0));
    const SoundHandle sound = *m_service.currentSource();
    m_service.stopCurrent();
    // The release of a crossfade's sound comes after 400 ms: this one is still falling then.
    QTest::qWait(600);
    EXPECT_TRUE(m_engine.isValidSound(sound));

    const std::uint32_t fall = framesOf(5.0);
    const std::vector<float> left = renderLeft(fall + 1000);
    for (std::uint32_t k = 0; k < fall; k += 997)
        ASSERT_NEAR(left[k], 0.5 * (1.0 - (k + 1.0) / fall), 2e-6) << k;
    for (std::uint32_t k = fall - 1; k < fall + 1000; ++k) ASSERT_EQ(left[k], 0.0f) << k;
}

// A on 0.5, B on 0.25: without the swell option A fades under B in 350 ms with B at full level
// from its first frame; with it A falls over the fade-out while B rises over the fade-in.
TEST_F(PadSwellTest, AKeyChangeCrossfadesAsBeforeUnlessTheSongSwellsIt) {
    const struct {
        const char* what;
        bool swell;
        std::uint32_t fall;
        std::uint32_t rise;  // 0: at full level at once
    } cases[] = {
        {"crossfade", false, kCrossfadeFrames, 0},
        {"swell", true, framesOf(4.0), framesOf(2.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_service.dispose();
        m_service.setFades({.fadeInSeconds = 0.35, .fadeOutSeconds = 0.35, .swellOnChange = false});
        play("A");
        renderLeft(framesOf(1.0));
        m_service.setFades({.fadeInSeconds = 2.0, .fadeOutSeconds = 4.0, .swellOnChange = c.swell});
        play("B");
        const std::vector<float> left = renderLeft(c.fall + 1000);
        for (std::uint32_t k = kFilterSettle; k < c.fall + 1000; k += 251) {
            const double a = k < c.fall ? 0.5 * (1.0 - (k + 1.0) / c.fall) : 0.0;
            const double b = k < c.rise ? 0.25 * (k + 1.0) / c.rise : 0.25;
            ASSERT_NEAR(left[k], a + b, 2e-6) << k;
        }
    }
}

}  // namespace
}  // namespace velmora::test
