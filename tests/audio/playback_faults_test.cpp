// The pad player and the click meeting broken recordings and an output device that vanishes and
// comes back: one debug line each, no crash, and the sound back once the fault is gone.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "audio_test_support.h"
#include "click_generator_fixtures.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "services/notes_loader.h"
#include "services/pad_audio_service.h"
#include "support/session/log_capture.h"
#include "support/session/temp_home.h"

namespace velmora::test {
namespace {

constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
// As an int in milliseconds, the form the QTest waits take.
constexpr int kReopenMs =
    static_cast<int>(std::chrono::milliseconds(AudioEngine::kReopenInterval).count());
const QString kFolder = QStringLiteral("Pad #0 Default");

// A file that cannot be opened reads as empty, which the size check in the test then catches.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

float peak(const std::vector<float>& samples, int channel) {
    float loudest = 0.0f;
    // The samples are interleaved stereo: starting at `channel` and stepping by 2 stays on one
    // side, 0 for left and 1 for right.
    for (std::size_t i = static_cast<std::size_t>(channel); i < samples.size(); i += 2)
        loudest = std::max(loudest, std::fabs(samples[i]));
    return loudest;
}

class PlaybackFaultsTest : public ::testing::Test {
  protected:
    // Writes real MP3 files for C and D. There is no E yet; the test of broken recordings writes
    // that one itself.
    void SetUp() override {
        m_engine.init();
        m_loader.apply(m_home.notesPath(), {});
        ASSERT_TRUE(QDir().mkpath(folder()));
        writeSoundFile(folder() + "/C.mp3", sineSound({261.63}, 0.4, kRate).samples, 2, kRate,
                       kMp3);
        writeSoundFile(folder() + "/D.mp3", sineSound({293.66}, 0.4, kRate).samples, 2, kRate,
                       kMp3);
    }

    QString folder() const { return m_home.notesPath() + "/" + kFolder; }

    void play(const std::string& id) {
        // The file name is built from the id, so "C" plays the C.mp3 written in SetUp. The wait
        // keeps processing Qt events, so work queued for this thread can still run while the note
        // loads.
        QFuture<void> done = m_pad.playNote(Note{id, id, {id + ".mp3"}}, kFolder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 10000));
    }

    std::vector<float> render(double seconds) {
        const std::vector<float> out =
            m_backend->render(static_cast<std::uint32_t>(seconds * kRate));
        m_click.deliverHeardTicks();
        return out;
    }

    TempHome m_home;
    NotesLoader m_loader;
    // The engine owns the backend through its unique_ptr; this pointer stays behind so that tests
    // can render and break the stream. It must be declared before m_engine, whose initialiser
    // reads it.
    OfflineBackend* m_backend = new OfflineBackend;
    AudioEngine m_engine{std::unique_ptr<AudioBackend>(m_backend)};
    AudioController m_audio{m_engine};
    PadAudioService m_pad{m_loader, m_audio};
    ClickGenerator m_click;
};

TEST_F(PlaybackFaultsTest, ABrokenRecordingIsOneLogLineAndTheNextKeyStillPlays) {
    const QByteArray whole = readAll(folder() + "/D.mp3");
    ASSERT_GT(whole.size(), 1000);
    // All but the first and the tag are made from the intact D.mp3, and the size check above
    // leaves bytes to overwrite after the first 600. The tag's explicit length of 10 is needed
    // because a plain C string would end at its first zero byte.
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"zero-length", QByteArray()},
        {"truncated", whole.left(whole.size() / 2)},
        {"tag without audio",
         QByteArray("ID3\x04\x00\x00\x00\x00\x00\x0a", 10) + QByteArray(10, '\0')},
        {"corrupt frames", whole.left(600) + QByteArray(whole.size() - 600, '\xff')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile broken(folder() + "/E.mp3");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(c.content);
        // Closing flushes the buffered bytes, so the player finds the complete broken file when E
        // is played.
        broken.close();
        // C sounds first, so that the broken file arrives while another pad is playing.
        play("C");
        EXPECT_GT(peak(render(0.1), 0), 0.3f);

        // Capturing starts after C and lasts until D has played, so the count of one at the end
        // also shows that D logged nothing.
        LogCapture log;
        play("E");
        ASSERT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(
            log.lines().front().startsWith("[PadAudio] Error playing note E: cannot decode "))
            << log.lines().front().toStdString();
        // The key counts as the current note even though its recording could not be decoded.
        EXPECT_EQ(m_pad.currentNoteId(), "E");

        // The old pad was already fading when the file turned out broken, as with any new key.
        render(0.4);
        EXPECT_EQ(peak(render(0.05), 0), 0.0f);
        play("D");
        EXPECT_GT(peak(render(0.1), 0), 0.3f);
        EXPECT_EQ(log.lines().size(), 1);
        // Stopped and rendered out, so the next case does not begin with D still sounding.
        m_pad.stopCurrent();
        render(0.4);
    }
}

TEST_F(PlaybackFaultsTest, TheOutputDeviceVanishesWhilePadAndClickSoundAndComesBack) {
    m_click.setHeardTimeline(&m_engine.heardTimeline());
    m_engine.attachSource(&m_click);
    QSignalSpy ticks(&m_click, &ClickGenerator::tick);
    // The click on the left at 600 per minute, the pad on the right only: each side tells one.
    m_click.initialize(floatWav(std::vector<float>(400, 0.9f), kRate), {}, 600, 1.0, true, 4,
                       kRate);
    m_click.setRoute(-1.0, 0);
    // At 600 per minute a click comes every 0.1 s, so the half second rendered below holds
    // several.
    m_click.play();
    m_pad.setChannel(OutputChannel::ch2);
    play("C");
    std::vector<float> out = render(0.5);
    EXPECT_GT(peak(out, 0), 0.8f);
    EXPECT_GT(peak(out, 1), 0.3f);

    LogCapture log;
    m_backend->breakStream("device removed");
    // Without this the device could be opened again straight away; now attempts on device 0 fail
    // until the error is cleared with nullopt.
    m_backend->failOpen(0, "no such device");
    m_audio.checkStream();
    EXPECT_FALSE(m_engine.isStreamRunning());

    // Gone: everything the user does still takes effect, silently, and nothing hangs.
    play("D");
    m_pad.setVolume(0.8);
    m_click.setTempo(300);
    out = render(0.2);
    EXPECT_EQ(peak(out, 0) + peak(out, 1), 0.0f);
    // Half a second longer than the interval, so at least one attempt falls into the wait and
    // fails.
    QTest::qWait(kReopenMs + 500);  // the engine tries the device again
    EXPECT_FALSE(m_engine.isStreamRunning());

    // Back: the stream reopens by itself and the pad and the click play on.
    const int ticksBefore = static_cast<int>(ticks.count());
    m_backend->failOpen(0, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_engine.isStreamRunning(); }, 3 * kReopenMs));
    out = render(0.5);
    EXPECT_GT(peak(out, 0), 0.8f) << "the click";
    // Lower than the 0.3 used before the break because the volume was set to 0.8 meanwhile: 0.4 *
    // 0.8 = 0.32.
    EXPECT_GT(peak(out, 1), 0.25f) << "the pad";
    EXPECT_EQ(m_pad.currentNoteId(), "D");
    // Ticks are handed out by the time they are heard, so a little real time passes before they
    // are asked for again.
    QTest::qWait(50);
    m_click.deliverHeardTicks();
    EXPECT_GT(ticks.count(), ticksBefore);
    // The list must match exactly, so the failed attempts in between may not add lines of their
    // own.
    EXPECT_EQ(log.lines(), (QStringList{"[Audio] Output stream stopped: device removed",
                                        "[Audio] Output stream resumed on device 0"}));

    // The click is declared last and destroyed before the engine, so the engine must drop its
    // pointer to it first.
    m_engine.detachSource(&m_click);
    m_click.setHeardTimeline(nullptr);
}

}  // namespace
}  // namespace velmora::test
