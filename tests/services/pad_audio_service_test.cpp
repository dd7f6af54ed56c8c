/*
 * Plays pads through a real engine whose backend renders into memory, and checks the samples. Two
 * clocks are at work: the audio clock moves just when a test calls render(), while loading and the
 * release of sounds run in real time and need the Qt event loop. A test therefore writes its pad
 * files, plays a key, waits for the future and then renders. Most pads are a constant level, so
 * each output sample shows the gain directly. Samples are interleaved, so frame k has its left
 * side at 2k and its right side at 2k + 1.
 */
#include "services/pad_audio_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "services/audio_controller.h"
#include "services/channel_routing.h"
#include "services/notes_loader.h"
#include "support/session/log_capture.h"
#include "support/session/temp_home.h"
#include "support/session/tone_wav.h"

namespace velmora::test {
namespace {

constexpr std::uint32_t kRate = 44100;
// 0.35 * 44100 = 15435. Both the fade of a replaced key and that of a stopped pad are measured
// against it.
constexpr std::uint32_t kFadeFrames = 15435;  // 350 ms
// About 5 ms at 44100 Hz: the time a change of volume or channel takes to glide to its new level
// on a sounding voice.
constexpr std::uint32_t kDeclickFrames = 221;
// The always-present low-pass rings for a few frames when a voice starts from nothing.
constexpr std::uint32_t kFilterSettle = 64;
const QString kFolder = QStringLiteral("Pad #0 Default");

// Two equal samples per frame, one second by default, which is longer than a whole fade.
std::vector<float> constant(float level, std::uint32_t frames = kRate) {
    return std::vector<float>(2 * frames, level);
}

// Each tone gets the full amplitude and both sides get the same sum. The caller must keep the
// number of tones times the amplitude below 1; three tones at 0.1 peak at 0.3 at most.
std::vector<float> tones(const std::vector<double>& frequencies, double amplitude,
                         std::uint32_t frames) {
    std::vector<float> samples(2 * frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
        double value = 0.0;
        for (double f : frequencies)
            value += amplitude * std::sin(2.0 * std::numbers::pi * f * i / kRate);
        samples[2 * i] = samples[2 * i + 1] = static_cast<float>(value);
    }
    return samples;
}

// Measures one frequency on the left side by correlating it with a complex wave under a Hann
// window. The result is relative to `amplitude`: 0 dB means unchanged and half the level gives
// -6.02 dB. The samples must reach to frame start + count. Complete silence gives minus infinity,
// which still passes a "below" check.
double toneLevelDb(const std::vector<float>& x, std::size_t start, std::size_t count,
                   double frequency, double amplitude) {
    std::complex<double> sum;
    double weight = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
        // The window falls to zero at both ends, so other tones, and those without a whole number
        // of cycles such as 176.8 Hz over one second, hardly leak into the result.
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) /
                                              static_cast<double>(count));
        const double phase =
            2.0 * std::numbers::pi * frequency * static_cast<double>(start + n) / kRate;
        sum += w * static_cast<double>(x[2 * (start + n)]) *
               std::complex<double>(std::cos(phase), -std::sin(phase));
        weight += w;
    }
    // A real sine splits evenly between its positive and negative frequency, hence the factor 2.
    // Dividing by the summed weights takes the window's own gain out again.
    return 20.0 * std::log10(2.0 * std::abs(sum) / weight / amplitude);
}

// An empty list is replaced by the id with ".mp3", so this helper cannot build a note without
// candidate files.
Note note(const std::string& id, std::vector<std::string> files = {}) {
    if (files.empty()) files = {id + ".mp3"};
    return Note{id, id, std::move(files)};
}

class PadAudioServiceTest : public ::testing::Test {
  protected:
    PadAudioServiceTest() {
        m_engine.init();
        // Gives the loader its folder without reading a catalogue. A loader that has neither
        // loaded nor applied anything serves below as the one without a notes folder.
        m_loader.apply(m_home.notesPath(), {});
        QDir().mkpath(folder());
    }

    QString folder() const { return m_home.notesPath() + "/" + kFolder; }
    void writePad(const QString& name, const std::vector<float>& samples) {
        // The content is a float WAV although the tests use names ending in .mp3, so the decoder
        // has to go by content. Float samples also keep levels such as 0.5 and 0.25 exact.
        ASSERT_TRUE(test::writeFloatWav(folder() + "/" + name, samples));
    }

    void play(const Note& n) {
        QFuture<void> done = m_service.playNote(n, kFolder);
        // Waiting this way keeps the event loop running, which a load needs in order to finish;
        // blocking on the future here could hang. A failed wait ends just this helper, not the
        // test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 10000));
    }
    std::vector<float> render(std::uint32_t frames, std::uint32_t block = 256) {
        return m_backend->render(frames, block);
    }

    // Waits until `condition` holds and returns how long that took (ms), or -1.
    template <typename Condition>
    qint64 msUntil(Condition condition) {
        QElapsedTimer timer;
        timer.start();
        if (!QTest::qWaitFor(condition, 3000)) return -1;
        return timer.elapsed();
    }

    TempHome m_home;
    NotesLoader m_loader;
    // The engine owns the backend, and this plain pointer is kept for rendering. The order of
    // these members matters: the backend must exist before the engine takes it, and the service,
    // declared last, is destroyed first while everything it refers to is still alive.
    OfflineBackend* m_backend = new OfflineBackend;
    AudioEngine m_engine{std::unique_ptr<AudioBackend>(m_backend)};
    AudioController m_audio{m_engine};
    PadAudioService m_service{m_loader, m_audio};
};

TEST_F(PadAudioServiceTest, WithoutEngineOrNotesFolderOnlyTheKeyIsRemembered) {
    // The file exists, so a missing file cannot be the reason for the silence below.
    writePad("C.mp3", constant(0.5f));
    LogCapture log;
    NotesLoader noFolder;
    AudioEngine idle{std::make_unique<OfflineBackend>()};
    AudioController idleAudio{idle};
    struct Case {
        const char* what;
        NotesLoader& loader;
        AudioController& audio;
    };
    for (const Case& c : {Case{"engine not started", m_loader, idleAudio},
                          Case{"no notes folder", noFolder, m_audio}}) {
        SCOPED_TRACE(c.what);
        PadAudioService service(c.loader, c.audio);
        service.setVolume(0.4);
        service.setChannel(OutputChannel::ch2);
        QFuture<void> done = service.playNote(note("C"), kFolder);
        // Nothing is loaded, so the future is already finished when it is returned and needs no
        // waiting.
        EXPECT_TRUE(done.isFinished());
        EXPECT_EQ(service.currentNoteId(), "C");
        EXPECT_FALSE(service.currentHandle());
        EXPECT_EQ(service.volume(), 0.4);
        EXPECT_EQ(service.channel(), OutputChannel::ch2);
    }
    EXPECT_EQ(render(10), std::vector<float>(20, 0.0f));
    // Unlike a key without a file, these two situations are not logged.
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(PadAudioServiceTest, FirstExistingCandidateFileIsPlayed) {
    writePad("Db.mp3", constant(0.5f));
    // C#.mp3 does not exist, so the search moves on to the second name in the list.
    play(note("Db", {"C#.mp3", "Db.mp3"}));
    ASSERT_TRUE(m_service.currentPath());
    EXPECT_EQ(*m_service.currentPath(), folder() + "/Db.mp3");
    EXPECT_EQ(m_service.currentNoteId(), "Db");
    EXPECT_TRUE(m_engine.isValidVoiceHandle(*m_service.currentHandle()));
}

TEST_F(PadAudioServiceTest, KeyWithoutFileIsLoggedAndThePadKeepsSounding) {
    writePad("A.mp3", constant(0.5f));
    play(note("A"));
    render(kFilterSettle);
    LogCapture log;
    play(note("E"));
    // Names from the downloaded catalogue never lead outside the pad folder.
    play(note("B", {"../A.mp3", "/etc/passwd"}));
    EXPECT_EQ(log.lines(),
              (QStringList{"[PadAudio] No audio file found for note E in folder Pad #0 Default",
                           "[PadAudio] No audio file found for note B in folder Pad #0 Default"}));
    // The remembered key is the one last asked for, even though A is still the pad that sounds.
    EXPECT_EQ(m_service.currentNoteId(), "B");
    const std::vector<float> out = render(kFadeFrames + 100);
    // A fade started by either failed key would have reached zero before this frame.
    EXPECT_NEAR(out[2 * (kFadeFrames + 99)], 0.5f, 1e-6);
}

TEST_F(PadAudioServiceTest, NewKeyStartsAtFullVolumeWhileTheOldOneFadesOutAndIsReleased) {
    writePad("A.mp3", constant(0.5f));
    writePad("B.mp3", constant(0.25f));
    // What B alone sounds like from its first frame, filters' start included.
    play(note("B"));
    // Serves as the reference for the first frames, where the filters have not settled and B is
    // not yet a plain 0.25.
    const std::vector<float> soloB = render(kFilterSettle);
    m_service.dispose();

    play(note("A"));
    // Brings A to a steady 0.5, so the overlap can be calculated exactly.
    render(1000);
    const SoundHandle soundA = *m_service.currentSource();
    const VoiceHandle voiceA = *m_service.currentHandle();

    QElapsedTimer asked;
    asked.start();
    play(note("B"));
    EXPECT_NE(*m_service.currentSource(), soundA);
    // Blocks of 100 frames do not divide 15435 evenly, so the fade ends in the middle of a block
    // and must still end on its exact frame.
    const std::vector<float> out = render(kFadeFrames + 1000, 100);
    for (std::uint32_t k = 0; k < kFadeFrames; ++k) {
        // The fade is linear and takes its first step on its first frame: frame 0 has 0.5 * (1 -
        // 1/15435), and frame 15434 has 0.
        const double fadingA = 0.5 * (1.0 - static_cast<double>(k + 1) / kFadeFrames);
        // B has no fade-in. Beyond its filter start it is at 0.25 from the beginning, added to
        // what is left of A.
        const double partB = k < kFilterSettle ? soloB[2 * k] : 0.25;
        ASSERT_NEAR(out[2 * k], fadingA + partB, 2e-6) << k;
        ASSERT_NEAR(out[2 * k + 1], fadingA + partB, 2e-6) << k;
    }
    for (std::uint32_t k = kFadeFrames; k < kFadeFrames + 1000; ++k)
        ASSERT_NEAR(out[2 * k], 0.25, 1e-6) << k;
    EXPECT_FALSE(m_engine.isValidVoiceHandle(voiceA));

    // The voice ends with the fade on the audio clock, but its sound is released later in real
    // time, at least 400 ms after the request, so that data outlasts a fade of 350 ms.
    const qint64 released = msUntil([&] { return !m_engine.isValidSound(soundA); });
    ASSERT_GE(released, 0);
    EXPECT_GE(asked.elapsed(), 400);
    EXPECT_TRUE(m_engine.isValidSound(*m_service.currentSource()));
}

TEST_F(PadAudioServiceTest, CurrentFileAskedForAgainIsNotReloaded) {
    writePad("A.mp3", constant(0.5f));
    play(note("A"));
    render(1000);
    play(note("E"));  // no such file: only the remembered key moves on
    const SoundHandle sound = *m_service.currentSource();
    const VoiceHandle oldVoice = *m_service.currentHandle();

    const QFuture<void> again = m_service.playNote(note("A"), kFolder);
    // The current file is matched by its path and not by the remembered key, which is E at this
    // point. The loaded sound is used again with a new voice.
    EXPECT_TRUE(again.isFinished());  // nothing to load
    EXPECT_EQ(*m_service.currentSource(), sound);
    EXPECT_NE(*m_service.currentHandle(), oldVoice);
    EXPECT_EQ(m_service.currentNoteId(), "A");
    render(kFadeFrames);
    EXPECT_FALSE(m_engine.isValidVoiceHandle(oldVoice));
    // Long enough for the usual release after a key change to have happened. The old and the new
    // voice share this sound, so here it must not be released.
    QTest::qWait(450);
    EXPECT_TRUE(m_engine.isValidSound(sound));
    EXPECT_TRUE(m_engine.isValidVoiceHandle(*m_service.currentHandle()));
}

// A key decoded ahead for a bar line serves the start whether or not its decode has finished
// when the bar line comes: one decode, and the voice starts on the bar line's frame.
TEST_F(PadAudioServiceTest, AKeyDecodedAheadIsDecodedOnceWhenItsStartComesEarlyOrLate) {
    writePad("A.mp3", constant(0.5f));
    for (const bool finishedFirst : {true, false}) {
        SCOPED_TRACE(finishedFirst ? "decoded before the start" : "still decoding at the start");
        // Clears away the pad of the previous round. The fade has to be rendered and the release
        // waited for, because a file that is still current would be reused and the count would
        // stay at 0 instead of 1.
        m_service.stopCurrent();
        render(kFadeFrames + 256);
        QTest::qWait(450);
        const int before = m_audio.decodesStarted();
        m_service.prepare(note("A"), kFolder);
        // Gives the decode time to finish. In the other round playNote follows at once and has to
        // join the decode that is already running.
        if (finishedFirst) QTest::qWait(300);
        // The start is an absolute engine frame. Nothing is rendered until the future has
        // finished, so the waiting cannot use up the 5000 frames, and the bar line falls on frame
        // 5000 of the next render.
        const std::uint64_t barLine = m_engine.framesRendered() + 5000;
        const QFuture<void> started = m_service.playNote(note("A"), kFolder, barLine);
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.isFinished(); }, 10000));
        EXPECT_EQ(m_audio.decodesStarted() - before, 1);
        ASSERT_TRUE(m_service.currentHandle().has_value());
        const std::vector<float> out = render(6000);
        EXPECT_EQ(out[2 * 4999], 0.0f) << "silent before the bar line";
        // Read 64 frames after the bar line, when the filters have settled and the pad is near its
        // full 0.5.
        EXPECT_GT(out[2 * 5000 + 2 * kFilterSettle], 0.4f) << "sounding from the bar line";
    }
}

TEST_F(PadAudioServiceTest, ChannelTableGivesEachSideItsLevelFromTheFirstFrame) {
    struct Case {
        OutputChannel channel;
        double left;
        double right;
        double startPan;
    };
    writePad("A.mp3", constant(0.5f));
    for (const Case& c :
         {Case{OutputChannel::both, 1.0, 1.0, 0.0}, Case{OutputChannel::ch1, 1.0, 0.0, -1.0},
          Case{OutputChannel::ch2, 0.0, 1.0, 1.0}}) {
        SCOPED_TRACE(outputChannelLabel(c.channel).data());
        EXPECT_EQ(outputRoute(c.channel).left, c.left);
        EXPECT_EQ(outputRoute(c.channel).right, c.right);
        EXPECT_EQ(outputRoute(c.channel).pair, 0);
        EXPECT_EQ(routePan(c.channel), c.startPan);

        m_service.setChannel(c.channel);
        play(note("A"));
        const std::vector<float> out = render(kFilterSettle + 10);
        // The unused side must be exactly zero from frame 0: a new voice starts in its final
        // position instead of gliding there from the centre.
        for (std::uint32_t k = 0; k < kFilterSettle + 10; ++k) {
            if (c.left == 0.0) {
                ASSERT_EQ(out[2 * k], 0.0f);
            }
            if (c.right == 0.0) {
                ASSERT_EQ(out[2 * k + 1], 0.0f);
            }
        }
        // A used side gets the full 0.5 whether one or both are on, so panning to one side neither
        // raises nor lowers it.
        EXPECT_NEAR(out[2 * (kFilterSettle + 9)], 0.5 * c.left, 1e-6);
        EXPECT_NEAR(out[2 * (kFilterSettle + 9) + 1], 0.5 * c.right, 1e-6);
        // Without this the next setChannel would act on a sounding voice and glide, and the old
        // pad's fade would mix into the next row.
        m_service.dispose();
    }
}

TEST_F(PadAudioServiceTest, ChannelChangeOnASoundingPadMovesItWithoutACut) {
    writePad("A.mp3", constant(0.5f));
    play(note("A"));
    render(1000);
    m_service.setChannel(OutputChannel::ch1);
    const std::vector<float> out = render(1000);
    for (std::uint32_t k = 0; k < 1000; ++k) ASSERT_NEAR(out[2 * k], 0.5, 1e-6) << k;
    // The right side goes down in 221 equal steps, the first one on the first frame: 0.5 * (1 -
    // 1/221) is about 0.4977. The sample at 2 * 221 - 1 is the right side of the 221st frame,
    // where it reaches zero.
    EXPECT_NEAR(out[1], 0.5 * (1.0 - 1.0 / kDeclickFrames), 1e-6);
    EXPECT_EQ(out[2 * kDeclickFrames - 1], 0.0f);
    EXPECT_EQ(m_service.channel(), OutputChannel::ch1);
}

// A fader drag reaches the pad as the mixer reports it: volume, channel and tone shaping, one
// call after another, with the audio thread free to render between any two of them. Each call
// is a single command, so no block can hold half a change, and the level only glides.
TEST_F(PadAudioServiceTest, FaderDragCallsAreOneCommandEachAndTheLevelNeverDips) {
    writePad("A.mp3", constant(0.5f));
    // With a pad at 0.5 this puts the starting level at 0.25, the floor for the check further
    // down.
    m_service.setVolume(0.5);
    play(note("A"));
    render(1000);
    std::vector<float> heard;
    // Counts the commands of one call, then renders 64 frames as the audio thread might do between
    // two calls. All blocks are joined in `heard`, so a dip at a block border shows as well.
    const auto step = [&](const char* what, const std::function<void()>& call) {
        const std::uint64_t before = m_engine.commandsSent();
        call();
        EXPECT_EQ(m_engine.commandsSent() - before, 1u) << what;
        const std::vector<float> block = render(64, 64);
        heard.insert(heard.end(), block.begin(), block.end());
    };
    // The volumes just rise, so the left side may not fall below its starting level. The three
    // steps of one round cover 192 frames, less than the 221 of a glide, so the next volume
    // arrives while the last one is still gliding.
    for (const double volume : {0.55, 0.6, 0.7, 0.8}) {
        step("volume", [&] { m_service.setVolume(volume); });
        step("channel", [&] { m_service.setChannel(OutputChannel::both); });
        step("filters", [&] { m_service.setFilters(false, 0.0); });
    }
    step("to the left only", [&] { m_service.setChannel(OutputChannel::ch1); });
    // Lets the last glide finish: the left side ends at 0.5 * 0.8 = 0.4 and the right side at
    // zero.
    const std::vector<float> tail = render(kDeclickFrames);
    heard.insert(heard.end(), tail.begin(), tail.end());
    for (std::size_t frame = 0; frame < heard.size() / 2; ++frame)
        ASSERT_GE(heard[2 * frame], 0.25f - 1e-6f) << "the left side dipped at frame " << frame;
    EXPECT_NEAR(heard[heard.size() - 2], 0.4, 1e-6);
    EXPECT_EQ(heard.back(), 0.0f) << "the right side is off";
}

TEST_F(PadAudioServiceTest, VolumeIsClampedAndReachesTheVoice) {
    writePad("A.mp3", constant(0.5f));
    struct Case {
        double asked;
        double stored;
    };
    // The last row leaves 0.3 stored, and the voice started below depends on that: 0.5 * 0.3 =
    // 0.15.
    for (const Case c : {Case{1.5, 1.0}, Case{-1.0, 0.0}, Case{0.3, 0.3}}) {
        m_service.setVolume(c.asked);
        EXPECT_EQ(m_service.volume(), c.stored);
    }
    play(note("A"));  // starts at the stored 0.3
    std::vector<float> out = render(kFilterSettle + 1);
    // The first frame after the filters' start is already at the stored volume, so a new voice
    // does not glide up to it.
    EXPECT_NEAR(out[2 * kFilterSettle], 0.15, 1e-6);
    m_service.setVolume(0.8);
    out = render(kDeclickFrames);
    // The last frame of the glide has arrived at 0.5 * 0.8.
    EXPECT_NEAR(out[2 * (kDeclickFrames - 1)], 0.4, 1e-6);
}

TEST_F(PadAudioServiceTest, StopFadesOutThenReleasesAndStopWithNothingOnlyForgetsTheKey) {
    // There is no file for E, so the service holds a remembered key but neither a voice nor a
    // sound.
    play(note("E"));
    m_service.stopCurrent();
    EXPECT_FALSE(m_service.currentNoteId());

    writePad("A.mp3", constant(0.5f));
    play(note("A"));
    render(1000);
    const SoundHandle sound = *m_service.currentSource();
    const VoiceHandle voice = *m_service.currentHandle();
    m_service.stopCurrent();
    EXPECT_FALSE(m_service.currentNoteId());
    // The service lets go of voice, sound and path at once, while the engine is still fading the
    // voice out.
    EXPECT_FALSE(m_service.currentHandle());
    EXPECT_FALSE(m_service.currentSource());
    EXPECT_FALSE(m_service.currentPath());
    const std::vector<float> out = render(kFadeFrames + 10);
    // Frame 5000 has taken 5001 steps of the linear fade: 0.5 * (1 - 5001/15435) is about 0.338.
    EXPECT_NEAR(out[2 * 5000], 0.5 * (1.0 - 5001.0 / kFadeFrames), 1e-6);
    EXPECT_EQ(out[2 * (kFadeFrames - 1)], 0.0f);
    EXPECT_FALSE(m_engine.isValidVoiceHandle(voice));
    // Rendering the fade moves just the audio clock. The voice is over, but the sound waits for
    // its release in real time, which the next line waits for.
    EXPECT_TRUE(m_engine.isValidSound(sound));
    EXPECT_GE(msUntil([&] { return !m_engine.isValidSound(sound); }), 0);
}

TEST_F(PadAudioServiceTest, DisposeStopsAtOnceWithoutAFade) {
    writePad("A.mp3", constant(0.5f));
    play(note("A"));
    render(1000);
    const SoundHandle sound = *m_service.currentSource();
    m_service.dispose();
    // The very next frame is silent and the sound is already gone, with no fade to render and no
    // release to wait for.
    EXPECT_EQ(render(1), std::vector<float>(2, 0.0f));
    EXPECT_FALSE(m_engine.isValidSound(sound));
    EXPECT_FALSE(m_service.currentNoteId());
    EXPECT_FALSE(m_service.currentSource());
}

TEST_F(PadAudioServiceTest, OverlappingRequestsLeaveOnlyTheLastVoice) {
    writePad("A.mp3", constant(0.5f));
    writePad("B.mp3", constant(0.25f));
    QFuture<void> first = m_service.playNote(note("A"), kFolder);
    // The second request is made without waiting for the first, so A's load may finish after B was
    // asked for and must not start a voice then.
    QFuture<void> second = m_service.playNote(note("B"), kFolder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isFinished() && second.isFinished(); }, 10000));
    EXPECT_EQ(m_service.currentNoteId(), "B");
    const std::vector<float> out = render(kFadeFrames + 100);
    // Two voices would add up to 0.75; after the fade time just B's 0.25 may be left.
    EXPECT_NEAR(out[2 * (kFadeFrames + 99)], 0.25, 1e-6);

    // A stop while a key is still loading wins over it too.
    QFuture<void> late = m_service.playNote(note("A"), kFolder);
    // The future of the stopped request must still finish, or a caller waiting for it would hang,
    // but it may not bring back the key or a voice.
    m_service.stopCurrent();
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.isFinished(); }, 10000));
    EXPECT_FALSE(m_service.currentNoteId());
    EXPECT_FALSE(m_service.currentHandle());
    EXPECT_EQ(render(kFadeFrames + 100)[2 * (kFadeFrames + 99)], 0.0f);
}

TEST_F(PadAudioServiceTest, CorruptFileIsLoggedAndTheOldPadFadesAsUsual) {
    writePad("A.mp3", constant(0.5f));
    QFile corrupt(folder() + "/B.mp3");
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    // The file exists, so the search finds it and the failure comes from decoding. That differs
    // from a missing file, which leaves the old pad sounding: here A fades out although nothing
    // replaces it.
    corrupt.write(QByteArray(4096, '\x55'));
    corrupt.close();
    play(note("A"));
    render(1000);
    const SoundHandle soundA = *m_service.currentSource();

    LogCapture log;
    play(note("B"));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().startsWith("[PadAudio] Error playing note B: cannot decode "))
        << log.lines().front().toStdString();
    EXPECT_EQ(m_service.currentNoteId(), "B");
    EXPECT_EQ(render(kFadeFrames + 10)[2 * (kFadeFrames + 5)], 0.0f);

    // Once the old sound has been released, the service no longer names it...
    ASSERT_GE(msUntil([&] { return !m_engine.isValidSound(soundA); }), 0);
    // The handles are cleared together with the release, otherwise asking for A again would reuse
    // a sound that the engine no longer has.
    EXPECT_FALSE(m_service.currentSource());
    EXPECT_FALSE(m_service.currentHandle());
    // ...and the same key loads afresh.
    play(note("A"));
    EXPECT_NE(*m_service.currentSource(), soundA);
    EXPECT_EQ(log.lines().size(), 1);
}

TEST_F(PadAudioServiceTest, SameKeyRightAfterAFailedStartKeepsItsSound) {
    writePad("A.mp3", constant(0.5f));
    // A WAV file without frames: it is found, but no voice can be started from it.
    writePad("B.mp3", {});
    play(note("A"));
    render(1000);
    const SoundHandle soundA = *m_service.currentSource();
    play(note("B"));  // fails: no audio frames; A's release is on its way
    play(note("A"));  // the current file again: reused, so its release is called off
    EXPECT_EQ(*m_service.currentSource(), soundA);
    // Waits past the moment at which A's release, set off by the failed start of B, would have
    // come.
    QTest::qWait(500);
    EXPECT_TRUE(m_engine.isValidSound(soundA));
    const std::vector<float> out = render(kFadeFrames + 100);
    // The first voice of A has faded out by now, so this level comes from the new voice alone.
    EXPECT_NEAR(out[2 * (kFadeFrames + 99)], 0.5, 1e-6);
}

TEST_F(PadAudioServiceTest, EqualizerGainsFollowTheLowCutKnob) {
    struct Case {
        double lowCut;
        double band1;
        double band2;
    };
    // The first half of the knob takes band 1 down by 1 - 2 * lowCut: 0.02 gives 0.96 and 0.5
    // gives 0. The second half does the same to band 2, so 0.75 gives 1 - 2 * 0.25 = 0.5. At 0.01
    // the gain is still 1 and not 0.98, so such a small value counts as off.
    for (const Case c :
         {Case{0.0, 1.0, 1.0}, Case{0.01, 1.0, 1.0}, Case{0.02, 0.96, 1.0}, Case{0.25, 0.5, 1.0},
          Case{0.5, 0.0, 1.0}, Case{0.75, 0.0, 0.5}, Case{1.0, 0.0, 0.0}}) {
        SCOPED_TRACE(c.lowCut);
        const std::array<double, 8> gains = PadTone::equalizerGains(c.lowCut);
        EXPECT_NEAR(gains[0], c.band1, 1e-12);
        EXPECT_NEAR(gains[1], c.band2, 1e-12);
        for (std::size_t band = 2; band < 8; ++band) EXPECT_EQ(gains[band], 1.0);
    }
    // Values outside 0 to 1 are stored clamped, also while no pad is sounding.
    for (const auto& [asked, stored] : {std::pair{1.7, 1.0}, std::pair{-0.3, 0.0}}) {
        m_service.setFilters(true, asked);
        EXPECT_EQ(m_service.lowCut(), stored);
        EXPECT_TRUE(m_service.softMode());
    }
}

TEST_F(PadAudioServiceTest, LowCutThinsOutTheLowBandsOfTheSoundingPad) {
    constexpr double kAmplitude = 0.1;
    const double low = 40.0, lowMid = 176.8, mid = 1000.0;  // band 1, band 2, untouched
    // The rows together render 7.5 seconds from a file of 3, so the pad has to loop for the later
    // measurements to find any tone.
    writePad("A.mp3", tones({low, lowMid, mid}, kAmplitude, 3 * kRate));
    play(note("A"));
    struct Case {
        double lowCut;
        double lowDb;     // expected level of the 40 Hz tone; -100: gone (below -40 dB)
        double lowMidDb;  // of the 177 Hz tone
    };
    // A band gain of 0.5 is 20 * log10(0.5) = -6.02 dB. The -100 is a mark and not a measured
    // level: values below -40 select the "gone" check.
    for (const Case c : {Case{0.01, 0.0, 0.0}, Case{0.25, -6.02, 0.0}, Case{0.5, -100, 0.0},
                         Case{0.75, -100, -6.02}, Case{1.0, -100, -100}}) {
        SCOPED_TRACE(c.lowCut);
        // All rows act on the same sounding voice, so each one also shows that the filters can be
        // changed while a pad plays.
        m_service.setFilters(false, c.lowCut);
        render(22050);  // filters settle
        const std::vector<float> out = render(kRate);
        const auto check = [&](double frequency, double expected) {
            const double level = toneLevelDb(out, 0, kRate, frequency, kAmplitude);
            if (expected < -40.0) {
                EXPECT_LT(level, -40.0) << frequency << " Hz";
            } else {
                EXPECT_NEAR(level, expected, 0.25) << frequency << " Hz";
            }
        };
        check(low, c.lowDb);
        check(lowMid, c.lowMidDb);
        // The 1000 Hz tone lies above both bands and must keep its level at every knob position,
        // which rules out a general drop in volume.
        check(mid, 0.0);
    }
}

TEST_F(PadAudioServiceTest, SoftModeLowersTheCutOffFrom16000To2500Hz) {
    constexpr double kAmplitude = 0.1;
    writePad("A.mp3", tones({1000.0, 8000.0}, kAmplitude, 3 * kRate));
    m_service.setFilters(true, 0.0);  // before any voice: only stored, applied to the next one
    play(note("A"));
    // Measured from the voice's first frame without a wait, since the window gives the start
    // almost no weight.
    std::vector<float> out = render(kRate);
    EXPECT_NEAR(toneLevelDb(out, 0, kRate, 1000.0, kAmplitude), 0.0, 1.0);
    const double softHigh = toneLevelDb(out, 0, kRate, 8000.0, kAmplitude);
    // 8000 Hz is about 1.7 octaves above 2500 Hz, so a loss of 18 dB asks for a slope of roughly
    // 11 dB per octave or more.
    EXPECT_LT(softHigh, -18.0);

    m_service.setFilters(false, 0.0);
    // A tenth of a second for the filter to settle after the switch, so the soft setting does not
    // colour the second measurement.
    render(4410);
    out = render(kRate);
    const double openHigh = toneLevelDb(out, 0, kRate, 8000.0, kAmplitude);
    // 8000 Hz is one octave below the open cut-off of 16000 Hz and may lose a little, hence a
    // wider tolerance than for 1000 Hz.
    EXPECT_NEAR(openHigh, 0.0, 1.5);
    EXPECT_NEAR(toneLevelDb(out, 0, kRate, 1000.0, kAmplitude), 0.0, 0.2);
}

}  // namespace
}  // namespace velmora::test
