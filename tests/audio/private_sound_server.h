#pragma once

// A PulseAudio daemon of the test's own with what the sound-server tests share: a recorder of
// its sink, channel levels and a sine pad. Skipping is the caller's: problem() says why the
// daemon could not start.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "audio_test_support.h"
#include "services/audio_controller.h"
#include "services/notes_loader.h"
#include "services/pad_audio_service.h"
#include "support/session/temp_home.h"

namespace velmora::test {

inline constexpr int kWaitMs = 15000;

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
    // turning meanwhile. `firstFrameAt`, when given, gets when the recording's first frame was
    // played, as near as the recorder's first delivery tells (its own latency is left in).
    std::vector<float> recordStage(
        int channels, int milliseconds,
        const QString& map = QStringLiteral("front-left,front-right,rear-left,rear-right"),
        std::chrono::steady_clock::time_point* firstFrameAt = nullptr) const {
        QProcess recorder;
        recorder.setProcessEnvironment(environment());
        recorder.start(QStandardPaths::findExecutable(QStringLiteral("parec")),
                       {"--device=stage.monitor", "--format=float32le", "--rate=44100",
                        "--channels=" + QString::number(channels), "--channel-map=" + map,
                        "--no-remap", "--no-remix", "--latency-msec=20", "--raw"});
        if (!recorder.waitForStarted(5000)) return {};
        QByteArray bytes;
        if (!QTest::qWaitFor(
                [&] {
                    bytes += recorder.readAllStandardOutput();
                    return !bytes.isEmpty();
                },
                kWaitMs))
            return {};
        if (firstFrameAt) {
            const auto frames = bytes.size() / static_cast<qsizetype>(sizeof(float) * channels);
            *firstFrameAt = std::chrono::steady_clock::now() -
                            std::chrono::microseconds(frames * 1000000 / 44100);
        }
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

    // Runs server commands in one go through its command line, so their notices reach clients
    // together, as when a device with several outputs is plugged in; false when it failed.
    bool runAtOnce(const QStringList& commands) const {
        const QString cli = m_folder.filePath(QStringLiteral("cli"));
        if (!QFile::exists(cli) &&
            !pactl({"load-module", "module-cli-protocol-unix", "socket=" + cli}))
            return false;
        // The command line's socket, written in one piece (pacmd wants a pid file the daemon
        // here does not keep).
        QProcess process;
        process.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
                      {"-c",
                       "import socket,sys\n"
                       "s=socket.socket(socket.AF_UNIX)\ns.connect(sys.argv[1])\n"
                       "s.sendall(sys.stdin.buffer.read())\ns.shutdown(socket.SHUT_WR)\n"
                       "while s.recv(4096): pass\n",
                       cli});
        if (!process.waitForStarted(5000)) return false;
        process.write((commands.join('\n') + '\n').toUtf8());
        process.closeWriteChannel();
        return process.waitForFinished(10000) && process.exitCode() == 0;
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
inline std::string openOutput(AudioEngine& engine) {
    try {
        engine.init();
        return {};
    } catch (const AudioEngineError& error) {
        return std::string("no PortAudio output through the sound server: ") + error.what();
    }
}

// Root mean square and peak of each channel of an interleaved recording.
struct ChannelLevels {
    std::vector<double> rms;
    std::vector<float> peak;
};

inline ChannelLevels levels(const std::vector<float>& samples, int channels) {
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

// The pad recorded alone on outputs 1+2 and the click alone on 3+4 of a four-channel output:
// each on its own pair, the other pair exactly silent.
inline void expectEachPairApart(const ChannelLevels& pad, const ChannelLevels& clicks) {
    EXPECT_GT(pad.rms[0], 0.1);
    EXPECT_GT(pad.rms[1], 0.1);
    EXPECT_EQ(pad.peak[2], 0.0F);
    EXPECT_EQ(pad.peak[3], 0.0F);
    EXPECT_EQ(clicks.peak[0], 0.0F);
    EXPECT_EQ(clicks.peak[1], 0.0F);
    EXPECT_GT(clicks.peak[2], 0.4F);
    EXPECT_GT(clicks.peak[3], 0.4F);
}

inline void printLevels(const char* source, const ChannelLevels& found) {
    std::cout << source << ":";
    for (std::size_t channel = 0; channel < found.rms.size(); ++channel)
        std::cout << "  ch" << channel + 1 << " rms " << found.rms[channel] << " peak "
                  << found.peak[channel];
    std::cout << std::endl;
}

}  // namespace velmora::test
