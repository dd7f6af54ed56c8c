// Real output through PortAudio into an ALSA file device, so the test hears what a sound card
// would get. Each case runs in its own process: ALSA reads its configuration once per process.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "audio/audio_engine.h"
#include "audio/portaudio_backend.h"
#include "audio_test_support.h"
#include "services/audio_controller.h"
#include "services/notes_loader.h"
#include "services/pad_audio_service.h"
#include "support/session/temp_home.h"

namespace velmora::test {
namespace {

// Points ALSA at a private configuration before PortAudio first reads it.
void useAlsaConfiguration(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath("asound.conf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(path));
}

std::vector<float> readCapture(const QString& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) return {};
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

TEST(PortAudioDeviceTest, PadOnChosenSideOnly) {
    QTemporaryDir dir;
    const QString capture = dir.filePath("capture.wav");
    useAlsaConfiguration(
        dir, QStringLiteral(
                 "pcm.!default { type plug slave { pcm \"capfile\" format S16_LE rate 44100 "
                 "channels 2 } }\n"
                 "pcm.capfile { type file slave.pcm { type null } file \"%1\" format \"wav\" }\n")
                 .arg(capture)
                 .toUtf8());

    AudioEngine engine(std::make_unique<PortAudioBackend>());
    AudioController audio(engine);
    try {
        engine.init();
    } catch (const AudioEngineError& error) {
        GTEST_SKIP() << "no PortAudio output here: " << error.what();
    }
    if (engine.listPlaybackDevices().empty()) GTEST_SKIP() << "PortAudio lists no device";

    TempHome home;
    NotesLoader loader;
    loader.apply(home.notesPath(), {});
    QDir().mkpath(home.notesPath() + "/Pad #0 Default");
    writeSoundFile(home.notesPath() + "/Pad #0 Default/A.mp3",
                   sineSound({440.0}, 0.3, 3 * kRate).samples, 2, kRate,
                   SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    PadAudioService pad(loader, audio);
    pad.setChannel(OutputChannel::ch1);
    QFuture<void> started =
        pad.playNote(Note{"A", "A", {"A.mp3"}}, QStringLiteral("Pad #0 Default"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.isFinished(); }, 10000));
    ASSERT_TRUE(pad.currentHandle());

    // The file device is not paced, so progress is counted in frames, never waited out.
    const auto waitForFrames = [&](std::uint64_t frames) {
        const std::uint64_t target = engine.heardFramePosition() + frames;
        return QTest::qWaitFor([&] { return engine.heardFramePosition() >= target; }, 30000);
    };
    ASSERT_TRUE(waitForFrames(2 * kRate));
    pad.setChannel(OutputChannel::ch2);
    ASSERT_TRUE(waitForFrames(2 * kRate));
    pad.dispose();
    engine.deinit();  // closes the device, which completes the file

    const std::vector<float> out = readCapture(capture);
    ASSERT_GT(out.size(), 2u * 4 * kRate);
    // Classify blocks: the pad on the left only, on the right only, both (the move), silence.
    constexpr std::size_t kBlock = 1024;
    std::string sides;
    std::vector<std::pair<char, std::size_t>> blocks;
    for (std::size_t start = 0; start + kBlock <= out.size() / 2; start += kBlock) {
        double left = 0.0, right = 0.0;
        for (std::size_t k = start; k < start + kBlock; ++k) {
            left = std::max(left, static_cast<double>(std::abs(out[2 * k])));
            right = std::max(right, static_cast<double>(std::abs(out[2 * k + 1])));
        }
        const char side = left == 0.0 && right == 0.0 ? '.'
                          : right == 0.0              ? 'L'
                          : left == 0.0               ? 'R'
                                                      : 'x';
        if (sides.empty() || sides.back() != side) sides += side;
        blocks.emplace_back(side, start);
    }
    // Blocks inside a one-sided run carry the whole pad on that side.
    for (std::size_t i = 1; i + 1 < blocks.size(); ++i) {
        const auto [side, start] = blocks[i];
        if (side != blocks[i - 1].first || side != blocks[i + 1].first) continue;
        if (side == 'L') {
            EXPECT_NEAR(toneAmplitude(out, 0, start, kBlock, 440.0), 0.3, 0.01);
        } else if (side == 'R') {
            EXPECT_NEAR(toneAmplitude(out, 1, start, kBlock, 440.0), 0.3, 0.01);
        }
    }
    // Silence, the left side alone, the move (a 5 ms glide), the right side alone, silence.
    EXPECT_TRUE(sides == ".LxR." || sides == ".LxR" || sides == "LxR." || sides == "LxR") << sides;
}

TEST(PortAudioDeviceTest, NoDeviceFailsCleanly) {
    QTemporaryDir dir;
    // A default device on a card that is not there: what a machine without sound hardware shows.
    useAlsaConfiguration(dir, "pcm.!default { type hw card 99 }\n");
    AudioEngine engine(std::make_unique<PortAudioBackend>());
    EXPECT_THROW(engine.init(), AudioEngineError);
    EXPECT_FALSE(engine.isInitialized());
    EXPECT_FALSE(engine.isStreamRunning());
}

TEST(PortAudioDeviceTest, BrokenConfigurationFailsCleanly) {
    QTemporaryDir dir;
    useAlsaConfiguration(dir, "pcm.!default { type plug slave { pcm \n");
    AudioEngine engine(std::make_unique<PortAudioBackend>());
    try {
        engine.init();
        ADD_FAILURE() << "started without a usable configuration";
    } catch (const AudioEngineError& error) {
        EXPECT_STRNE(error.what(), "");
    }
    EXPECT_FALSE(engine.isInitialized());
}

}  // namespace
}  // namespace velmora::test
