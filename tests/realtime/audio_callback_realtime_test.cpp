#include <gtest/gtest.h>
#include <sndfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "audio/audio_engine.h"
#include "audio_test_support.h"
#include "click_generator_fixtures.h"
#include "engine_test_fixture.h"
#include "realtime_guard.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "services/notes_loader.h"
#include "services/pad_audio_service.h"
#include "support/session/temp_home.h"

namespace velmora::test {

// A source that breaks the callback's rules on demand, to show the check notices. Outside the
// anonymous namespace so its name reaches the report.
class MisbehavingSource final : public AudioSource {
  public:
    enum class Fault { none, allocate, release, lock };

    ~MisbehavingSource() override {
        delete[] m_kept;
        delete[] m_prepared;
    }

    // UI side: arms one fault for the next block; a release needs a block to free.
    void arm(Fault fault) {
        if (fault == Fault::release) m_prepared = new float[16];
        m_fault.store(fault);
    }

    void renderAdd(const RenderBlock&) noexcept override {
        switch (m_fault.exchange(Fault::none)) {
            case Fault::allocate:
                delete[] std::exchange(m_kept, nullptr);  // nothing to free on the first block
                m_kept = new (std::nothrow) float[16];
                break;
            case Fault::release:
                delete[] std::exchange(m_prepared, nullptr);
                break;
            case Fault::lock: {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_locked = m_locked + 1;
                break;
            }
            case Fault::none:
                break;
        }
    }

  private:
    std::atomic<Fault> m_fault{Fault::none};
    float* m_kept = nullptr;
    float* m_prepared = nullptr;
    std::mutex m_mutex;
    int m_locked = 0;
};

namespace {

constexpr std::uint32_t kBlockSizes[] = {64, 256, 1000, 2048, 4096, 17};

// The engine on the offline backend with the click generator attached, rendered block by block
// the way the audio callback would; UI work (commands, retired voices, ticks) runs between
// blocks, outside the watched calls.
class AudioCallbackTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_click.setHeardTimeline(&engine().heardTimeline());
        engine().attachSource(&m_click);
        resetRealtimeReport();
    }

    void TearDown() override {
        engine().detachSource(&m_click);
        m_click.setHeardTimeline(nullptr);
    }

    // Renders `seconds` of audio; returns the loudest sample of each side.
    std::pair<float, float> render(double seconds) {
        const auto frames = static_cast<std::uint32_t>(seconds * kRate);
        float left = 0.0f;
        float right = 0.0f;
        for (std::uint32_t done = 0; done < frames;) {
            const std::uint32_t block =
                std::min(kBlockSizes[m_nextBlock++ % std::size(kBlockSizes)], frames - done);
            {
                const RealtimeScope callback;
                backend().renderInto(m_buffer.data(), block);
            }
            for (std::uint32_t i = 0; i < block; ++i) {
                left = std::max(left, std::fabs(m_buffer[2 * i]));
                right = std::max(right, std::fabs(m_buffer[2 * i + 1]));
            }
            done += block;
            m_click.deliverHeardTicks();
            QCoreApplication::processEvents();
        }
        return {left, right};
    }

    void startClick() {
        m_click.initialize(floatWav(kMainSound, kRate), floatWav(kAccentSound, kRate), 200, 0.8,
                           true, 4, kRate);
        m_click.play();
    }

    ClickGenerator& click() { return m_click; }

  private:
    ClickGenerator m_click;
    std::vector<float> m_buffer = std::vector<float>(2 * 4096);
    std::size_t m_nextBlock = 0;
};

TEST_F(AudioCallbackTest, PlayingCrossfadingFadingFilteringAndRoutingNeverAllocatesFreesOrLocks) {
    TempHome home;
    NotesLoader notes;
    notes.apply(home.notesPath(), {});
    const QString folder = QStringLiteral("Pad #0 Default");
    ASSERT_TRUE(QDir().mkpath(home.notesPath() + "/" + folder));
    for (const auto& [id, frequency] : {std::pair{"C", 261.63}, std::pair{"D", 293.66}}) {
        writeSoundFile(home.notesPath() + "/" + folder + "/" + id + ".mp3",
                       sineSound({frequency, 2 * frequency}, 0.2, kRate).samples, 2, kRate,
                       SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    }
    AudioController audio(engine());
    PadAudioService pad(notes, audio);
    const auto play = [&](const char* id) {
        QFuture<void> done = pad.playNote(Note{id, id, {std::string(id) + ".mp3"}}, folder);
        // Decoding runs on a worker while the callback keeps going.
        while (!done.isFinished()) render(0.01);
        ASSERT_TRUE(pad.currentHandle()) << id;
    };
    QSignalSpy ticks(&click(), &ClickGenerator::tick);
    startClick();

    play("C");
    auto [left, right] = render(0.3);
    EXPECT_GT(left, 0.1f);
    EXPECT_GT(right, 0.1f);

    // Soft mode and LO CUT on the sounding pad, then the pad to one side and the click to the
    // other.
    pad.setFilters(true, 0.8);
    render(0.2);
    pad.setChannel(OutputChannel::ch1);
    click().setRoute(1.0, 0);
    render(0.2);
    pad.setChannel(OutputChannel::ch2);
    click().setRoute(-1.0, 0);
    pad.setVolume(0.6);
    render(0.2);

    // Crossfades: to another key, then to the same file again while the first voice fades.
    play("D");
    click().setTempo(180);
    click().setBeatsPerBar(3);
    render(0.5);
    pad.setFilters(false, 0.0);
    play("D");
    click().setSounds(floatWav(kAccentSound, kRate), floatWav(kMainSound, kRate));
    click().setLevel(0.4);
    engine().setGlobalVolume(0.6);
    std::tie(left, right) = render(0.5);
    EXPECT_GT(right, 0.05f);

    // A fade to silence, the superseded sounds released while the callback runs, then a new
    // start and an immediate stop that releases the playing sound.
    pad.stopCurrent();
    click().stop();
    for (int i = 0; i < 60; ++i) {
        render(0.01);
        QTest::qWait(10);  // the delayed releases are timers of the UI thread
    }
    play("C");
    click().play();
    render(0.2);
    pad.dispose();
    render(0.3);

    EXPECT_GT(ticks.count(), 8) << "the click kept playing throughout";
    const RealtimeReport report = realtimeReport();
    EXPECT_TRUE(report.clean()) << report.describe();
}

TEST_F(AudioCallbackTest, TheCheckCatchesACallbackThatAllocatesFreesOrLocks) {
    using Fault = MisbehavingSource::Fault;
    struct Case {
        Fault fault;
        std::uint64_t RealtimeReport::*counter;
        const char* name;
    };
    MisbehavingSource source;
    engine().attachSource(&source);
    startClick();
    render(0.1);
    ASSERT_TRUE(realtimeReport().clean()) << realtimeReport().describe();

    for (const Case& c : {Case{Fault::allocate, &RealtimeReport::allocations, "allocation"},
                          Case{Fault::release, &RealtimeReport::releases, "free"},
                          Case{Fault::lock, &RealtimeReport::locks, "lock"}}) {
        SCOPED_TRACE(c.name);
        resetRealtimeReport();
        source.arm(c.fault);
        render(0.01);
        const RealtimeReport report = realtimeReport();
        EXPECT_EQ(report.*c.counter, 1u) << report.describe();
        EXPECT_FALSE(report.firstCaller.empty());
    }
    resetRealtimeReport();
    source.arm(Fault::allocate);
    render(0.01);
    EXPECT_NE(realtimeReport().firstCaller.find("MisbehavingSource::renderAdd"), std::string::npos)
        << realtimeReport().describe();
    engine().detachSource(&source);
}

}  // namespace
}  // namespace velmora::test
