// Song transitions rendered offline through the real controller: a recall armed mid-bar lands on
// the click's next bar line to the sample, a second press or Escape takes it back, and a pad in
// the same key and timbre plays on through a recall.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <random>

#include "audio/audio_engine.h"
#include "audio/click_sound_decoder.h"
#include "audio/offline_backend.h"
#include "platform/preferences_store.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "services/metronome_service.h"
#include "services/notes_loader.h"
#include "services/notes_path_service.h"
#include "services/pad_audio_service.h"
#include "services/setlist_storage.h"
#include "session/downbeat_arming.h"
#include "session/stage_session.h"
#include "song_transition_fixture.h"
#include "support/session/offline_stage_session.h"
#include "support/session/tone_wav.h"

namespace velmora {
namespace {

using test::clickFrame;
using test::clickSong;
using test::kRate;
using test::padSong;

class SongTransitionsTest : public test::SongTransitionFixture {};

struct BarLineCase {
    int bpm;
    bool time68;
};

class ArmedRecall : public SongTransitionsTest,
                    public ::testing::WithParamInterface<BarLineCase> {};

TEST_P(ArmedRecall, LandsOnTheNextBarLineToTheSample) {
    const BarLineCase c = GetParam();
    startWith({clickSong(120, false), clickSong(c.bpm, c.time68)}, {.changeOnDownbeat = true});
    state->recallSongAt(0);  // the click is stopped: at once
    ASSERT_EQ(state->setlist().activeIndex(), 0);
    ASSERT_TRUE(state->metronomeRunning());
    const std::uint64_t start = engine->framesRendered();
    play(kRate * 2 + 12345);  // into the second bar

    state->recallSongAt(1);
    EXPECT_EQ(state->armedIndex(), 1);
    EXPECT_EQ(state->setlist().activeIndex(), 0) << "still the first song until the bar line";
    ASSERT_TRUE(state->downbeatArming().barLine());
    const std::uint64_t barLine = *state->downbeatArming().barLine();
    EXPECT_EQ((barLine - start) % (4 * kRate / 2), 0U) << "a bar line of the first song";

    const int tempo = c.time68 ? 2 * c.bpm : c.bpm;
    const std::uint64_t perBar = c.time68 ? 6 : 4;
    play(barLine - engine->framesRendered() + (perBar * 2) * kRate * 60 / tempo + 100);
    EXPECT_EQ(state->setlist().activeIndex(), 1);
    EXPECT_FALSE(state->armedIndex());

    std::vector<std::uint64_t> expected;
    for (std::uint64_t k = 0; clickFrame(start, 120, k) < barLine; ++k)
        expected.push_back(clickFrame(start, 120, k));
    for (std::uint64_t k = 0; clickFrame(barLine, tempo, k) < engine->framesRendered(); ++k)
        expected.push_back(clickFrame(barLine, tempo, k));
    const std::vector<std::uint64_t> found = onsets();
    ASSERT_FALSE(found.empty());
    // The click sound may open with a zero sample: measure from the first click heard.
    const std::uint64_t lead = found.front() - start;
    for (std::uint64_t& frame : expected) frame += lead;
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Tempos, ArmedRecall,
                         ::testing::Values(BarLineCase{40, false}, BarLineCase{97, false},
                                           BarLineCase{173, false}, BarLineCase{240, false},
                                           BarLineCase{40, true}, BarLineCase{97, true},
                                           BarLineCase{173, true}, BarLineCase{240, true}));

TEST_F(SongTransitionsTest, ASecondPressOrEscapeTakesTheArmedSongBack) {
    startWith({clickSong(120, false), clickSong(90, false)}, {.changeOnDownbeat = true});
    state->recallSongAt(0);
    const std::uint64_t start = engine->framesRendered();
    play(30000);

    state->recallSongAt(1);
    ASSERT_EQ(state->armedIndex(), 1);
    state->recallSongAt(1);
    EXPECT_FALSE(state->armedIndex()) << "the second press";
    play(10000);
    state->recallSongAt(1);
    ASSERT_EQ(state->armedIndex(), 1);
    press(stage_command::TakeBackOrStopAll{});
    EXPECT_FALSE(state->armedIndex());
    EXPECT_TRUE(state->metronomeRunning()) << "Escape took the change back, not the click";

    play(3 * kRate);
    EXPECT_EQ(state->setlist().activeIndex(), 0);
    const std::vector<std::uint64_t> found = onsets();
    ASSERT_GE(found.size(), 8U);
    for (std::size_t k = 1; k < found.size(); ++k)
        EXPECT_EQ(found[k] - found[0], clickFrame(start, 120, k) - start) << k;
}

TEST_F(SongTransitionsTest, AnArmedSongFollowsTheClickThatCarriesIt) {
    startWith({clickSong(120, false), clickSong(90, false)}, {.changeOnDownbeat = true});
    state->recallSongAt(0);
    play(30000);

    // Stopped, the click has no bar line left to wait for.
    state->recallSongAt(1);
    ASSERT_EQ(state->armedIndex(), 1);
    press(stage_command::ToggleClick{});
    EXPECT_FALSE(state->armedIndex());
    play(2 * kRate);
    EXPECT_EQ(state->setlist().activeIndex(), 0);

    // A tapped tempo starts the bars over: the song comes in on one of the new ones.
    press(stage_command::ToggleClick{});
    play(30000);
    state->recallSongAt(1);
    ASSERT_EQ(state->armedIndex(), 1);
    const std::uint64_t tapped = engine->framesRendered();
    state->setTempo(100, TempoSource::tapped);
    play(4 * kRate);
    EXPECT_EQ(state->setlist().activeIndex(), 1);

    const std::vector<std::uint64_t> found = onsets();
    const auto restart = std::find_if(found.begin(), found.end(),
                                      [&](std::uint64_t frame) { return frame >= tapped; });
    ASSERT_NE(restart, found.end());
    const auto change = std::adjacent_find(restart, found.end(),
                                           [](auto a, auto b) { return b - a == kRate * 60 / 90; });
    ASSERT_NE(change, found.end()) << "the clicks never went to 90 BPM";
    EXPECT_GT(*change, *restart);
    EXPECT_EQ((*change - *restart) % (4 * kRate * 60 / 100), 0U) << "a bar line at 100 BPM";
}

TEST_F(SongTransitionsTest, WithoutTheClickARecallIsImmediate) {
    AppConfig quiet = clickSong(90, false);
    quiet.metronomeOn = false;
    startWith({quiet, clickSong(140, false)}, {.changeOnDownbeat = true});
    state->recallSongAt(0);
    EXPECT_EQ(state->setlist().activeIndex(), 0);
    state->recallSongAt(1);
    EXPECT_EQ(state->setlist().activeIndex(), 1);
    EXPECT_FALSE(state->armedIndex());
    EXPECT_EQ(services->metronome().bpm(), 140);
}

// Same key and timbre: the voice plays on, its sound is not decoded again, and the level only
// glides to the new song's volume; no gap, no dip.
TEST_F(SongTransitionsTest, APadInTheSameKeyAndTimbrePlaysOnThroughARecall) {
    ASSERT_TRUE(test::writeToneWav(getNotesDirectory() + "/Pad #0 Default/A.mp3", 220.0, 2.0));
    AppConfig soft = padSong("A", 50);
    soft.bpm = 90;
    startWith({padSong("A", 80), soft}, {.keepPad = true});
    state->recallSongAt(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->pad().currentHandle().has_value(); }, 5000));
    play(kRate);
    const auto voice = services->pad().currentHandle();
    const auto sound = services->pad().currentSource();
    const std::size_t before = output.size() / 2;

    state->recallSongAt(1);
    QTest::qWait(50);
    play(kRate);
    EXPECT_EQ(services->pad().currentHandle(), voice) << "the same voice";
    EXPECT_EQ(services->pad().currentSource(), sound) << "no second decode";
    EXPECT_EQ(state->setlist().activeIndex(), 1);

    // Peak of each 10 ms window (more than two periods of the tone) around the recall.
    const float softPeak = 8000.0F / 32768.0F * 0.5F;
    for (std::size_t window = before - kRate / 2; window + 441 < output.size() / 2; window += 441) {
        float peak = 0.0F;
        for (std::size_t frame = window; frame < window + 441; ++frame)
            peak = std::max(peak, std::abs(output[2 * frame]));
        ASSERT_GT(peak, softPeak * 0.95F) << "a dip at frame " << window;
    }
}

// With "Contagem" on, START counts the first bar with the words the build said, from the first
// sample of each on its beat, on the click's output alone; then the clicks go on.
TEST_F(SongTransitionsTest, TheCountInSaysTheWordsOnTheClicksOutputOnly) {
    AppConfig song = clickSong(120, false);
    song.metChannel = OutputChannel::ch1;
    startWith({song}, {.countIn = true});
    state->recallSongAt(0);
    const std::uint64_t start = engine->framesRendered();
    play(3 * kRate);

    const std::vector<std::uint64_t> found = onsets();
    ASSERT_GE(found.size(), 6U);
    const char* names[] = {"um", "dois", "tres", "quatro"};
    for (std::uint64_t beat = 0; beat < 4; ++beat) {
        SCOPED_TRACE(names[beat]);
        QFile file(QStringLiteral(":/assets/audio/count/%1.wav").arg(QLatin1String(names[beat])));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the word is built into the program";
        const QByteArray bytes = file.readAll();
        const std::vector<float> word =
            ClickSoundDecoder::decode(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), kRate)
                .samples;
        ASSERT_GT(word.size(), 1000U);
        const std::uint64_t onset = start + beat * kRate / 2;
        EXPECT_EQ(found[beat], onset) << "on its beat, from its first sample";
        for (std::size_t i = 0; i < 1000; ++i)
            ASSERT_FLOAT_EQ(output[2 * (onset + i)], word[i]) << i;
    }
    for (std::size_t frame = 0; 2 * frame < output.size(); ++frame)
        ASSERT_EQ(output[2 * frame + 1], 0.0F) << "the other side, frame " << frame;
}

// "Pad contínuo": a recall in another key starts the new loop where the old one had reached.
// Both keys hold the same 441 Hz tone (100 frames a period), and the old loop has played half a
// period past a whole number of them: started from its top, the new key would be in opposite
// phase and the crossfade would cancel to silence halfway; taking up the old place, it stays
// level throughout.
TEST_F(SongTransitionsTest, ANewKeyTakesUpTheOldKeysPlaceInItsLoop) {
    for (const char* key : {"A.mp3", "B.mp3"})
        ASSERT_TRUE(test::writeToneWav(getNotesDirectory() + "/Pad #0 Default/" + key, 441.0, 2.0));
    startWith({padSong("A", 100), padSong("B", 100)}, {.keepPad = true});
    state->recallSongAt(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->pad().currentHandle().has_value(); }, 5000));
    backend->render(20050, 20050);  // 200 periods and a half into the loop

    state->recallSongAt(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return services->pad().currentNoteId() == std::optional<std::string>("B") &&
                   services->pad().currentHandle().has_value();
        },
        5000));
    const std::vector<float> out = backend->render(kRate / 2, 512);
    const float level = 8000.0F / 32768.0F;
    for (std::size_t window = 0; window + 100 <= out.size() / 2; window += 100) {
        float peak = 0.0F;
        for (std::size_t frame = window; frame < window + 100; ++frame)
            peak = std::max(peak, std::abs(out[2 * frame]));
        ASSERT_GT(peak, level * 0.95F) << "the crossfade dips at frame " << window;
    }
}

}  // namespace
}  // namespace velmora
