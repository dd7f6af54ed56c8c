// A real sound server: a private PulseAudio daemon with one null sink, which is unloaded while
// the pad and the click play through PortAudio and ALSA's PulseAudio plug-in, then loaded again.
// Skips when no PulseAudio daemon can be started here. Runs in a process of its own: ALSA reads
// its configuration once per process.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "audio/audio_engine.h"
#include "audio/portaudio_backend.h"
#include "audio_test_support.h"
#include "click_generator_fixtures.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "services/notes_loader.h"
#include "services/pad_audio_service.h"
#include "support/log_capture.h"
#include "support/temp_home.h"

namespace velmora::test {
namespace {

constexpr int kWaitMs = 15000;

// A PulseAudio daemon of the test's own, reached through a socket in a private folder.
class PrivateSoundServer {
  public:
    PrivateSoundServer() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        m_pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
        if (daemon.isEmpty() || m_pactl.isEmpty()) {
            m_problem = QStringLiteral("pulseaudio or pactl not installed");
            return;
        }
        QProcessEnvironment environment = this->environment();
        m_daemon.setProcessEnvironment(environment);
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.start(daemon,
                       {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
                        "module-native-protocol-unix auth-anonymous=1 socket=" + socket()});
        if (!m_daemon.waitForStarted(5000) ||
            !QTest::qWaitFor(
                [this] { return QFile::exists(socket()) || m_daemon.state() != QProcess::Running; },
                10000) ||
            !QFile::exists(socket())) {
            m_problem = QStringLiteral("the daemon did not start: ") +
                        QString::fromLocal8Bit(m_daemon.readAll());
        }
    }
    ~PrivateSoundServer() {
        if (m_daemon.state() == QProcess::NotRunning) return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    QString problem() const { return m_problem; }
    QString socket() const { return m_folder.filePath(QStringLiteral("native")); }
    QString alsaConfiguration() const {
        return QStringLiteral(
                   "pcm.!default { type pulse server \"unix:%1\" }\nctl.!default { type pulse "
                   "server \"unix:%1\" }\n")
            .arg(socket());
    }

    // Runs pactl against this server; its standard output, or nullopt when it failed.
    std::optional<QString> pactl(const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(m_pactl, arguments);
        if (!process.waitForFinished(10000) || process.exitCode() != 0) return std::nullopt;
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }
    // Streams playing into the sink called "stage".
    int streamsOnStage() const {
        const auto sinks = pactl({"list", "short", "sinks"});
        const auto inputs = pactl({"list", "short", "sink-inputs"});
        if (!sinks || !inputs) return -1;
        QString stage;
        for (const QString& line : sinks->split('\n'))
            if (line.section('\t', 1, 1) == QLatin1String("stage"))
                stage = line.section('\t', 0, 0);
        if (stage.isEmpty()) return 0;
        int count = 0;
        for (const QString& line : inputs->split('\n', Qt::SkipEmptyParts))
            if (line.section('\t', 1, 1) == stage) ++count;
        return count;
    }

    // Records `milliseconds` of what the sink "stage" plays, `channels` floats a frame, from the
    // first data the recorder hands over (it may take a second to start), keeping the event loop
    // turning meanwhile.
    std::vector<float> recordStage(int channels, int milliseconds) const {
        QProcess recorder;
        recorder.setProcessEnvironment(environment());
        recorder.start(QStandardPaths::findExecutable(QStringLiteral("parec")),
                       {"--device=stage.monitor", "--format=float32le", "--rate=44100",
                        "--channels=" + QString::number(channels),
                        "--channel-map=front-left,front-right,rear-left,rear-right",
                        "--latency-msec=20", "--raw"});
        if (!recorder.waitForStarted(5000)) return {};
        QByteArray bytes;
        if (!QTest::qWaitFor(
                [&] {
                    bytes += recorder.readAllStandardOutput();
                    return !bytes.isEmpty();
                },
                kWaitMs))
            return {};
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            QTest::qWait(20);
            bytes += recorder.readAllStandardOutput();
        }
        recorder.terminate();
        recorder.waitForFinished(5000);
        bytes += recorder.readAllStandardOutput();
        std::vector<float> samples(static_cast<std::size_t>(bytes.size()) / sizeof(float));
        std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
        samples.resize(samples.size() - samples.size() % static_cast<std::size_t>(channels));
        return samples;
    }

    // Points ALSA (read once per process) and the program's own questions at this server, as a
    // desktop's sound server would be found.
    bool becomeTheSystemsServer() const {
        QFile configuration(m_folder.filePath(QStringLiteral("asound.conf")));
        if (!configuration.open(QIODevice::WriteOnly)) return false;
        configuration.write(alsaConfiguration().toUtf8());
        configuration.close();
        qputenv("ALSA_CONFIG_PATH", QFile::encodeName(configuration.fileName()));
        qputenv("PULSE_SERVER", ("unix:" + socket()).toUtf8());
        return true;
    }

  private:
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", m_folder.path());
        environment.insert("XDG_RUNTIME_DIR", m_folder.path());
        environment.insert("PULSE_RUNTIME_PATH", m_folder.path());
        environment.insert("PULSE_SERVER", "unix:" + socket());
        return environment;
    }

    QTemporaryDir m_folder;
    QString m_pactl;
    QProcess m_daemon;
    QString m_problem;
};

// A pad of its own: a 440 Hz sine in a private notes folder, played by a pad service.
struct SinePad {
    explicit SinePad(AudioController& audio) : pad(loader, audio) {
        loader.apply(home.notesPath(), {});
        QDir().mkpath(home.notesPath() + "/Pad #0 Default");
        writeSoundFile(home.notesPath() + "/Pad #0 Default/A.mp3",
                       sineSound({440.0}, 0.3, kRate).samples, 2, kRate,
                       SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    }
    QFuture<void> play() {
        return pad.playNote(Note{"A", "A", {"A.mp3"}}, QStringLiteral("Pad #0 Default"));
    }

    TempHome home;
    NotesLoader loader;
    PadAudioService pad;
};

// Opens the engine's output through the sound server; why it could not, or nothing.
std::string openOutput(AudioEngine& engine) {
    try {
        engine.init();
        return {};
    } catch (const AudioEngineError& error) {
        return std::string("no PortAudio output through the sound server: ") + error.what();
    }
}

TEST(PulseAudioDeviceTest, SinkUnloadedWhilePadAndClickPlayAndLoadedAgain) {
    PrivateSoundServer server;
    if (!server.problem().isEmpty()) GTEST_SKIP() << server.problem().toStdString();
    const auto module = server.pactl({"load-module", "module-null-sink", "sink_name=stage"});
    ASSERT_TRUE(module) << "no null sink";

    ASSERT_TRUE(server.becomeTheSystemsServer());

    AudioEngine engine(std::make_unique<PortAudioBackend>());
    AudioController audio(engine);
    if (const std::string problem = openOutput(engine); !problem.empty()) GTEST_SKIP() << problem;
    ClickGenerator click;
    click.setOutputClock(&engine);
    engine.attachSource(&click);
    click.initialize(floatWav(kMainSound, kRate), floatWav(kAccentSound, kRate), 120, 80, true, 4,
                     kRate);
    click.play();

    SinePad sine(audio);
    PadAudioService& pad = sine.pad;
    QFuture<void> started = sine.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.isFinished(); }, kWaitMs));
    ASSERT_TRUE(pad.currentHandle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.streamsOnStage() == 1; }, kWaitMs))
        << "not playing into the sink";

    LogCapture log;
    ASSERT_TRUE(server.pactl({"unload-module", *module}));
    // The sink is gone: the stream dies or idles, and the program carries on either way.
    QElapsedTimer gone;
    gone.start();
    while (gone.elapsed() < 3000) {
        pad.setVolume(0.5 + 0.1 * static_cast<double>(gone.elapsed() % 3));
        QTest::qWait(50);
    }

    const auto again = server.pactl({"load-module", "module-null-sink", "sink_name=stage"});
    ASSERT_TRUE(again);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.streamsOnStage() == 1; }, kWaitMs))
        << "the pad and the click do not play into the sink that came back\n"
        << log.lines().join('\n').toStdString();
    const std::uint64_t before = engine.heardFramePosition();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return engine.heardFramePosition() > before + kRate / 2; }, kWaitMs));
    EXPECT_TRUE(engine.isStreamRunning());
    EXPECT_TRUE(pad.currentHandle() && engine.isValidVoiceHandle(*pad.currentHandle()))
        << "the pad still sounds";
    // One line when the stream died with the sink, one when it came back; none while it was away.
    EXPECT_EQ(log.count("[Audio] Output stream stopped: "), 1)
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.count("[Audio] Output stream resumed on device "), 1)
        << log.lines().join('\n').toStdString();

    pad.dispose();
    engine.detachSource(&click);
    click.setOutputClock(nullptr);
    engine.deinit();
}

// Root mean square and peak of each channel of an interleaved recording.
struct ChannelLevels {
    std::vector<double> rms;
    std::vector<float> peak;
};

ChannelLevels levels(const std::vector<float>& samples, int channels) {
    ChannelLevels result{std::vector<double>(static_cast<std::size_t>(channels), 0.0),
                         std::vector<float>(static_cast<std::size_t>(channels), 0.0F)};
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t channel = i % static_cast<std::size_t>(channels);
        result.rms[channel] += static_cast<double>(samples[i]) * samples[i];
        result.peak[channel] = std::max(result.peak[channel], std::abs(samples[i]));
    }
    for (double& sum : result.rms) sum = frames ? std::sqrt(sum / static_cast<double>(frames)) : 0;
    return result;
}

void printLevels(const char* source, const ChannelLevels& found) {
    std::cout << source << ":";
    for (std::size_t channel = 0; channel < found.rms.size(); ++channel)
        std::cout << "  ch" << channel + 1 << " rms " << found.rms[channel] << " peak "
                  << found.peak[channel];
    std::cout << std::endl;
}

// A four-channel sink of the sound server: the program asks the server how many channels it
// has, opens all four through PortAudio, and the pad on 1+2 and the click on 3+4 reach only
// their own channels.
TEST(PulseAudioDeviceTest, FourChannelSinkCarriesPadAndClickOnTheirOwnPairs) {
    PrivateSoundServer server;
    if (!server.problem().isEmpty()) GTEST_SKIP() << server.problem().toStdString();
    ASSERT_TRUE(server.pactl({"load-module", "module-null-sink", "sink_name=stage", "channels=4",
                              "channel_map=front-left,front-right,rear-left,rear-right",
                              "format=float32le", "rate=44100"}))
        << "no null sink";

    ASSERT_TRUE(server.becomeTheSystemsServer());

    AudioEngine engine(std::make_unique<PortAudioBackend>());
    AudioController audio(engine);
    if (const std::string problem = openOutput(engine); !problem.empty()) GTEST_SKIP() << problem;
    ASSERT_EQ(engine.outputChannelCount(), 4) << "the server's four channels were not found";

    SinePad sine(audio);
    PadAudioService& pad = sine.pad;
    pad.setOutputCount(engine.outputChannelCount());
    pad.setChannel(OutputChannel::both);
    QFuture<void> started = sine.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.isFinished(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.streamsOnStage() == 1; }, kWaitMs));
    QTest::qWait(300);
    const ChannelLevels padLevels = levels(server.recordStage(4, 1500), 4);
    printLevels("pad on 1+2", padLevels);

    pad.stopCurrent();
    QTest::qWait(500);
    ClickGenerator click;
    click.setOutputClock(&engine);
    engine.attachSource(&click);
    click.initialize(floatWav(kMainSound, kRate), {}, 240, 100, true, 4, kRate);
    click.setRoute(0.0, 1);
    click.play();
    QTest::qWait(300);
    const ChannelLevels clickLevels = levels(server.recordStage(4, 1500), 4);
    printLevels("click on 3+4", clickLevels);

    EXPECT_GT(padLevels.rms[0], 0.1);
    EXPECT_GT(padLevels.rms[1], 0.1);
    EXPECT_EQ(padLevels.peak[2], 0.0F);
    EXPECT_EQ(padLevels.peak[3], 0.0F);
    EXPECT_EQ(clickLevels.peak[0], 0.0F);
    EXPECT_EQ(clickLevels.peak[1], 0.0F);
    EXPECT_GT(clickLevels.peak[2], 0.4F);
    EXPECT_GT(clickLevels.peak[3], 0.4F);

    pad.dispose();
    engine.detachSource(&click);
    click.setOutputClock(nullptr);
    engine.deinit();
}

}  // namespace
}  // namespace velmora::test
