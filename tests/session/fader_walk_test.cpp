// A fader step, from the panel's report to the audio core: the one value that changed is sent,
// as one command, and nothing is written to the debug log.
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "services/metronome_service.h"
#include "services/notes_loader.h"
#include "services/notes_path_service.h"
#include "services/pad_audio_service.h"
#include "support/session/log_capture.h"
#include "support/session/offline_stage_session.h"
#include "support/session/recording_click_generator.h"
#include "support/session/tone_wav.h"

namespace velmora {
namespace {

class FaderWalkTest : public test::OfflineStageSession {
  protected:
    // A song on outputs 3+4 of a stereo device, its pad sounding and its click running: the
    // case where every whole-configuration apply used to write two lines.
    void SetUp() override {
        ASSERT_TRUE(
            test::writeToneWav(getNotesDirectory() + "/Pad #0 Default/C#.mp3", 277.18, 0.5));
        makeState(&counting);
        state->start();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return services->notes().notesPath().has_value(); }, 5000));
        engine->attachSource(&generator);
        AppConfig song = state->config();
        song.noteId = "Db";
        song.padChannel = outputPair(3);
        song.metChannel = outputPair(3);
        song.metronomeOn = true;
        state->applyConfig(song);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                backend->render(512);
                return state->currentNoteId() == "Db";
            },
            5000));
        ASSERT_TRUE(state->metronomeRunning());
    }

    // Engine and click commands one report sends, and the lines it writes.
    struct Sent {
        std::uint64_t engineCommands;
        int clickCommands;
        int lines;
    };
    Sent report(void (StageSession::*apply)(const AppConfig&), const AppConfig& config) {
        const std::uint64_t engineBefore = engine->commandsSent();
        const std::size_t clickBefore = counting.commandCount();
        test::LogCapture log;
        (state.get()->*apply)(config);
        return {engine->commandsSent() - engineBefore,
                static_cast<int>(counting.commandCount() - clickBefore),
                static_cast<int>(log.lines().size())};
    }

    // The program's click generator, with every command the session gives it counted on the way.
    test::RecordingClickGenerator counting{generator};
};

TEST_F(FaderWalkTest, EachMixerStepSendsTheOneValueThatChanged) {
    const struct {
        const char* control;
        void (*step)(AppConfig&);
        Sent sent;
    } cases[] = {
        {"pad fader", [](AppConfig& c) { c.padVol += 1; }, {1, 0, 0}},
        {"click fader", [](AppConfig& c) { c.metVol += 1; }, {0, 1, 0}},
        // The click is mixed at its own level times the master: both sources take the step.
        {"master fader", [](AppConfig& c) { c.masterVol += 1; }, {1, 1, 0}},
        {"LO CUT knob", [](AppConfig& c) { c.lowCut += 0.01; }, {1, 0, 0}},
        {"SOFT toggle", [](AppConfig& c) { c.softPad = !c.softPad; }, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        for (int step = 0; step < 3; ++step) {
            AppConfig next = state->config();
            c.step(next);
            const Sent sent = report(&StageSession::applyPanelConfig, next);
            EXPECT_EQ(sent.engineCommands, c.sent.engineCommands) << c.control;
            EXPECT_EQ(sent.clickCommands, c.sent.clickCommands) << c.control;
            EXPECT_EQ(sent.lines, 0) << c.control;
        }
    }
    // The same configuration reported again sends nothing.
    const Sent again = report(&StageSession::applyPanelConfig, state->config());
    EXPECT_EQ(again.engineCommands + static_cast<std::uint64_t>(again.clickCommands), 0u);
    EXPECT_DOUBLE_EQ(services->pad().volume(), 0.48);
    // 73 % of 93 %, no longer rounded to 68 % on the way.
    EXPECT_DOUBLE_EQ(services->metronome().clickLevel(), 0.73 * 0.93);
}

TEST_F(FaderWalkTest, AMetronomeReportSendsOnlyWhatChanged) {
    AppConfig next = state->config();
    next.bpm += 1;  // the tempo is sent when it is committed, not with the shown value
    Sent sent = report(&StageSession::applyPanelConfig, next);
    EXPECT_EQ(sent.clickCommands, 0);
    EXPECT_EQ(sent.engineCommands, 0u);
    next.accent = !next.accent;
    sent = report(&StageSession::applyPanelConfig, next);
    // The accent sounds, and the running click starts again from its first beat (a stop, a
    // tempo and a play around the new sounds).
    EXPECT_EQ(sent.engineCommands, 0u);
    EXPECT_GE(sent.clickCommands, 1);
    EXPECT_TRUE(services->metronome().running());
}

// A new tempo from any input is one command to the running click (a restart from beat 1, as the
// musician knows it) and one redraw, and it is announced once with where it came from.
TEST_F(FaderWalkTest, ATempoFromAnyInputIsOneClickCommandAndOneRedraw) {
    std::int64_t nowMicros = 0;
    state->setTapClock([&] { return nowMicros; });
    const auto tapAt = [&](std::int64_t micros) {
        nowMicros = micros;
        state->perform(stage_command::Tap{});
    };
    const struct {
        const char* input;
        std::function<void()> before;
        std::function<void()> give;
        TempoSource source;
        std::int64_t shown;
    } cases[] = {
        {"the phone", [] {}, [&] { state->perform(stage_command::SetTempo{97}); },
         TempoSource::remote, 97},
        {"the tempo field", [] {}, [&] { state->setTempo(133, TempoSource::typed); },
         TempoSource::typed, 133},
        {"a third tap", [&] { tapAt(0), tapAt(400'000); }, [&] { tapAt(800'000); },
         TempoSource::tapped, 150},
    };
    for (const auto& c : cases) {
        c.before();
        QSignalSpy redraws(state.get(), &StageSession::configChanged);
        QSignalSpy tempos(state.get(), &StageSession::tempoChanged);
        const std::size_t before = counting.commandCount();
        c.give();
        const std::size_t sent = counting.commandCount() - before;
        EXPECT_EQ(sent, 1U) << c.input;
        ASSERT_FALSE(counting.commands.empty()) << c.input;
        EXPECT_EQ(counting.commands.back().rfind("restart 0 tempo=" + std::to_string(c.shown), 0),
                  0U)
            << c.input << ": " << counting.commands.back();
        EXPECT_EQ(redraws.count(), 1) << c.input;
        ASSERT_EQ(tempos.count(), 1) << c.input;
        EXPECT_EQ(tempos.at(0).at(1).value<TempoSource>(), c.source) << c.input;
        EXPECT_EQ(state->config().bpm, c.shown) << c.input;
        EXPECT_TRUE(state->metronomeRunning()) << c.input;
    }
}

// Every whole percent of every fader reaches the click and the engine as exactly percent / 100:
// converted once, never rounded to a coarser step on the way (the click used to get its level
// as the rounded whole percent of the product).
TEST_F(FaderWalkTest, EveryWholePercentReachesTheClickAndTheEngineAsExactGain) {
    using stage_command::Fader;
    state->perform(stage_command::SetFader{Fader::master, 100});
    state->perform(stage_command::SetFader{Fader::click, 100});
    for (int percent = 0; percent <= 100; ++percent) {
        SCOPED_TRACE(percent);
        const double gain = static_cast<double>(percent) / 100.0;
        state->perform(stage_command::SetFader{Fader::click, percent});
        ASSERT_FALSE(counting.levels.empty());
        EXPECT_EQ(counting.levels.back(), gain);
        state->perform(stage_command::SetFader{Fader::pad, percent});
        EXPECT_EQ(services->pad().volume(), gain);
    }
    state->perform(stage_command::SetFader{Fader::click, 100});
    for (int percent = 0; percent <= 100; ++percent) {
        SCOPED_TRACE(percent);
        const double gain = static_cast<double>(percent) / 100.0;
        state->perform(stage_command::SetFader{Fader::master, percent});
        EXPECT_EQ(engine->globalVolume(), gain);
        // The click is mixed at its own level times the master's.
        ASSERT_FALSE(counting.levels.empty());
        EXPECT_EQ(counting.levels.back(), gain);
        AppConfig divided = state->config();
        divided.subdivision = Subdivision::sixteenths;
        divided.subdivisionVol = percent;
        state->applyPanelConfig(divided);
        ASSERT_FALSE(counting.patterns.empty());
        EXPECT_EQ(counting.patterns.back().subdivisionLevel, gain);
    }
    // A step between two whole percents of both faders is not rounded either.
    state->perform(stage_command::SetFader{Fader::click, 33});
    state->perform(stage_command::SetFader{Fader::master, 33});
    ASSERT_FALSE(counting.levels.empty());
    EXPECT_EQ(counting.levels.back(), 0.33 * 0.33);
}

}  // namespace
}  // namespace velmora
