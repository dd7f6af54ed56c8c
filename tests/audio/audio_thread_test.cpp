// The engine and the click generator with their output pulled by a thread of its own, as a
// device's callback does, while the UI thread plays, crossfades, fades, shapes and routes. Under
// ThreadSanitizer this is where a race between the two sides would show.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "audio_test_support.h"
#include "click_generator_fixtures.h"
#include "engine_test_fixture.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"

namespace velmora::test {
namespace {

// Renders blocks without pause until stopped; keeps the loudest sample it produced.
class AudioThread {
  public:
    explicit AudioThread(OfflineBackend& backend)
        : m_thread([this, &backend] {
              std::vector<float> block(2 * 256);
              while (!m_stop.load()) {
                  backend.renderInto(block.data(), 256);
                  float peak = m_peak.load(std::memory_order_relaxed);
                  for (const float sample : block) peak = std::max(peak, std::fabs(sample));
                  m_peak.store(peak, std::memory_order_relaxed);
                  m_blocks.fetch_add(1);
              }
          }) {}
    ~AudioThread() { stop(); }

    void stop() {
        m_stop.store(true);
        if (m_thread.joinable()) m_thread.join();
    }
    float takePeak() { return m_peak.exchange(0.0f); }
    std::uint64_t blocks() const { return m_blocks.load(); }

  private:
    std::atomic<bool> m_stop{false};
    std::atomic<float> m_peak{0.0f};
    std::atomic<std::uint64_t> m_blocks{0};
    std::thread m_thread;
};

// Lets the audio thread render for a while of real time, delivering ticks meanwhile.
void runFor(ClickGenerator& click, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 5) {
        QTest::qWait(5);
        click.deliverHeardTicks();
    }
}

TEST(AudioThreadTest, TheUiThreadDrivesVoicesAndClicksWhileAnotherThreadRenders) {
    auto owned = std::make_unique<OfflineBackend>();
    OfflineBackend& backend = *owned;
    AudioEngine engine(std::move(owned));
    engine.init();
    ClickGenerator click;
    click.setHeardTimeline(&engine.heardTimeline());
    engine.attachSource(&click);
    QSignalSpy ticks(&click, &ClickGenerator::tick);
    click.initialize(floatWav(kMainSound, kRate), floatWav(kAccentSound, kRate), 240, 0.8, true, 4,
                     kRate);

    const SoundHandle padC = adoptSound(engine, sineSound({261.63}, 0.3, kRate));
    const SoundHandle padD = adoptSound(engine, sineSound({293.66}, 0.3, kRate));
    FilterChainSettings tone;
    tone.count = 2;
    tone.filters[0] = FilterSettings::defaults(FilterType::equalizer);
    tone.filters[1] = FilterSettings::defaults(FilterType::biquadResonant);

    AudioThread audio(backend);
    click.play();
    VoiceHandle voice =
        engine.start(padC, VoiceStart{.volume = 0.8, .filters = tone, .looping = true});
    runFor(click, 50);
    EXPECT_GT(audio.takePeak(), 0.1f);

    for (int round = 0; round < 20; ++round) {
        const SoundHandle sound = round % 2 ? padC : padD;
        // Crossfade: the new voice starts routed and shaped and is moved and reshaped at once,
        // the old one fades out and stops.
        const VoiceHandle next = engine.start(sound, VoiceStart{.volume = 0.8,
                                                                .left = 1.0,
                                                                .right = round % 3 - 1.0,
                                                                .outputPair = round % 2,
                                                                .filters = tone,
                                                                .looping = true});
        engine.setMix(next, 0.8, round % 2, 1.0, 0);
        tone.filters[0].values[filter_attribute::kFirstBand] = 0.1F * static_cast<float>(round);
        tone.filters[1].values[filter_attribute::kBiquadFrequency] =
            500.0F + 400.0F * static_cast<float>(round);
        engine.setVoiceFilters(next, tone);
        engine.fadeOutAndStop(voice, 0.02);
        voice = next;
        click.setTempo(200 + 10 * round);
        click.setRoute(round % 3 - 1.0, 0);
        click.setLevel(0.5 + 0.01 * round);
        if (round % 5 == 4)
            click.setSounds(floatWav(kAccentSound, kRate), floatWav(kMainSound, kRate));
        engine.setGlobalVolume(0.5 + 0.02 * round);
        runFor(click, 10);
    }
    // A sound released while its voice plays, and one loaded meanwhile on a worker.
    engine.disposeSource(padC);
    engine.disposeSource(padD);
    QTemporaryDir folder;
    writeSoundFile(folder.filePath("E.wav"), sineSound({329.63}, 0.3, 4410).samples, 2, kRate,
                   SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    bool loaded = false;
    AudioController controller(engine);
    controller.loadFile(folder.filePath("E.wav"))
        .then(&controller, [&](const SoundLoadResult& result) {
            ASSERT_TRUE(result.ok()) << result.error.toStdString();
            voice = engine.start(result.sound, VoiceStart{.looping = true});
            loaded = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 5000));
    audio.takePeak();
    runFor(click, 50);
    EXPECT_GT(audio.takePeak(), 0.1f) << "the loaded sound plays";
    click.stop();
    engine.stop(voice);
    runFor(click, 20);

    audio.stop();
    engine.detachSource(&click);
    EXPECT_GT(audio.blocks(), 100u);
    EXPECT_GT(ticks.count(), 4);
}

}  // namespace
}  // namespace velmora::test
