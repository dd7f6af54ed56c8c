/*
 * Writes sound files of known content into a temporary folder, decodes them with decodeAudioFile
 * at kRate and compares the result with what went in. The successful cases check length, channel
 * layout, level and the limits put on extreme samples, reading the output as interleaved stereo.
 * The failing cases expect an AudioEngineError whose text names the file. GoogleTest builds a new
 * fixture for each test, so no files are shared between tests.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "audio/audio_engine_error.h"
#include "audio/sound_decoder.h"
#include "audio_test_support.h"
#include "click_generator_fixtures.h"

namespace velmora::test {
namespace {

constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

class SoundDecoderTest : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(SoundDecoderTest, Mp3DecodesToItsExactLength) {
    // An odd length that fills no whole MP3 frame: encoder delay or padding would show.
    constexpr std::uint32_t kFrames = 2 * kRate + 123;
    writeSoundFile(path("pad.mp3"), sineSound({220.0}, 0.3, kFrames).samples, 2, kRate, kMp3);
    // At 44100 Hz this is 88323 frames, or 76 MP3 frames of 1152 plus 771, so a decoder that
    // returns whole MP3 frames gives a different count.
    const DecodedAudio audio = decodeAudioFile(path("pad.mp3").toStdString(), kRate);
    EXPECT_EQ(audio.frames(), kFrames);
    EXPECT_EQ(audio.sampleRate, kRate);
    EXPECT_NEAR(toneAmplitude(audio.samples, 0, 10000, 44100, 220.0), 0.3, 0.01);
}

TEST_F(SoundDecoderTest, MonoIsDoubledAndOtherRatesAreConvertedAsALoop) {
    // 1 s at 48 kHz holding exactly 480 cycles of 480 Hz: a seamless loop.
    std::vector<float> mono(48000);
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = static_cast<float>(
            0.5 * std::sin(2.0 * M_PI * 480.0 * static_cast<double>(i) / 48000.0));
    writeSoundFile(path("loop.wav"), mono, 1, 48000, kWav16);
    const DecodedAudio audio = decodeAudioFile(path("loop.wav").toStdString(), kRate);
    // One second in must be one second out: 48000 frames become kRate frames, which keeps the 480
    // cycles whole.
    ASSERT_EQ(audio.frames(), kRate);
    for (std::size_t i = 0; i < audio.frames(); i += 997)
        ASSERT_EQ(audio.samples[2 * i], audio.samples[2 * i + 1]);

    // Two periods back to back must still be one clean sine across the seam.
    std::vector<float> twice(audio.samples.begin(), audio.samples.end());
    twice.insert(twice.end(), audio.samples.begin(), audio.samples.end());
    // The seam lies at frame kRate, so the 4000 frames measured from kRate - 2000 reach equally
    // far to both sides of it.
    EXPECT_LT(residualDb(twice, 0, kRate - 2000, 4000, 480.0), -60.0);
}

// Samples 10 and 11 are the two sides of frame 5, 12 and 13 those of frame 6. The huge but finite
// value is limited to -8 instead of silenced, and its neighbour stays untouched. The file is
// already at kRate, so exact comparison works.
TEST_F(SoundDecoderTest, NonFiniteSamplesBecomeSilence) {
    std::vector<float> samples(200, 0.25f);
    samples[10] = std::nanf("");
    samples[11] = INFINITY;
    samples[12] = -3e38f;
    writeSoundFile(path("bad.wav"), samples, 2, kRate, kWavFloat);
    const DecodedAudio audio = decodeAudioFile(path("bad.wav").toStdString(), kRate);
    EXPECT_EQ(audio.samples[10], 0.0f);
    EXPECT_EQ(audio.samples[11], 0.0f);
    EXPECT_EQ(audio.samples[12], -8.0f);
    EXPECT_EQ(audio.samples[13], 0.25f);
}

TEST_F(SoundDecoderTest, HugeSamplesAtAnotherRateStayFinite) {
    // Finite but near the float limit: converting the rate used to overflow them to infinity.
    std::vector<float> samples(2 * 4800);
    // Both sides of a frame are equal and the sign flips with each frame: -3e38, then 3e38. Float
    // ends near 3.4e38, so a small overshoot in the conversion is enough to overflow.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 2) % 2 ? 3e38f : -3e38f;
    writeSoundFile(path("loud.wav"), samples, 2, 48000, kWavFloat);
    const DecodedAudio audio = decodeAudioFile(path("loud.wav").toStdString(), kRate);
    // Without this an empty result would pass the loop unchecked.
    ASSERT_FALSE(audio.samples.empty());
    for (const float sample : audio.samples) {
        ASSERT_TRUE(std::isfinite(sample));
        ASSERT_LE(std::fabs(sample), 8.0f);
    }
}

TEST_F(SoundDecoderTest, UnreadableFilesFailWithAReason) {
    writeSoundFile(path("whole.mp3"), sineSound({220.0}, 0.3, 5 * kRate).samples, 2, kRate, kMp3);
    QFile whole(path("whole.mp3"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();

    // The file closes when the lambda returns, so its content is on disk before decoding. EXPECT
    // is used because ASSERT cannot return from a function that yields a value.
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path(name);
    };
    QByteArray noise(20000, '\0');
    for (int i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + 13) % 251);

    struct Case {
        const char* what;
        QString file;
    };
    for (const Case& c :
         {Case{"missing", path("missing.mp3")}, Case{"empty", write("empty.mp3", {})},
          Case{"noise", write("noise.mp3", noise)},
          Case{"truncated", write("truncated.mp3", bytes.left(bytes.size() / 2))},
          // Rates no recording has: they convert to nothing or to a huge sound.
          Case{"rate of 1 GHz",
               write("fast.wav", floatWav(std::vector<float>(440, 0.5f), 1'152'068'676, 2))},
          Case{"rate of 10 Hz",
               write("slow.wav", floatWav(std::vector<float>(440, 0.5f), 10, 2))}}) {
        SCOPED_TRACE(c.what);
        try {
            decodeAudioFile(c.file.toStdString(), kRate);
            // Reached only when nothing was thrown; the loop then goes on to the remaining cases.
            ADD_FAILURE() << "decoded";
        } catch (const AudioEngineError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("cannot decode " + c.file))
                << error.what();
        }
    }
}

}  // namespace
}  // namespace velmora::test
