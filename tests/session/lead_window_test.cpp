// The last quarter second before a bar line, rendered through the real controller: a song has
// been handed on (its click change and its pad wait for the bar line) and the musician gives a
// command. Whatever it is, what sounds after the bar line is what they asked for, at the level
// the panels show, and no key is ever cut off.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <numbers>
#include <string>

#include "services/notes_loader.h"
#include "services/notes_path_service.h"
#include "services/pad_audio_service.h"
#include "song_transition_fixture.h"
#include "support/session/tone_wav.h"

namespace velmora {
namespace {

using test::kRate;

// Each key holds its own tone, so the right side (the pad's) tells which key sounds.
struct KeyTone {
    const char* key;
    double hz;
};
constexpr KeyTone kTones[] = {{"A", 220.0}, {"B", 330.0}, {"D", 440.0}, {"C", 550.0}};
constexpr float kToneAmplitude = 8000.0F / 32768.0F;
// A hard cut of any of these pads steps by far more than this; their own waves and a
// declicked glide never do.
constexpr float kLargestSmoothStep = 0.025F;

enum class Command { stop, padKey, padFader, secondRecall, tappedTempo };

struct LeadCase {
    Command command;
    int leadMs;
    bool time68;
};

const char* commandName(Command command) {
    switch (command) {
        case Command::stop:
            return "stop (Escape)";
        case Command::padKey:
            return "pad key C";
        case Command::padFader:
            return "PAD fader to 30";
        case Command::secondRecall:
            return "second recall";
        case Command::tappedTempo:
            return "tapped tempo 150";
    }
    return "";
}

AppConfig song(int bpm, bool time68, const char* key, int padVol) {
    AppConfig config = test::clickSong(bpm, time68);
    config.metChannel = OutputChannel::ch1;
    config.noteId = key;
    config.padFolder = "Pad #0 Default";
    config.padVol = padVol;
    config.padChannel = OutputChannel::ch2;
    return config;
}

class LeadWindow : public test::SongTransitionFixture,
                   public ::testing::WithParamInterface<LeadCase> {
  protected:
    // Amplitude of `hz` on the right side over the half second from `from`.
    float amplitude(double hz, std::uint64_t from) const {
        const std::uint64_t count = kRate / 2;
        double re = 0.0;
        double im = 0.0;
        for (std::uint64_t i = 0; i < count; ++i) {
            const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate;
            const double x = output[2 * (from + i) + 1];
            re += x * std::cos(phase);
            im += x * std::sin(phase);
        }
        return static_cast<float>(2.0 * std::hypot(re, im) / static_cast<double>(count));
    }

    // The key sounding on the right side from `from`, or "-" for silence; its level in percent
    // of the pad volume that would give it.
    std::pair<std::string, double> heardKey(std::uint64_t from) const {
        std::string key = "-";
        float loudest = 0.0F;
        float others = 0.0F;
        for (const KeyTone& tone : kTones) {
            const float level = amplitude(tone.hz, from);
            others += level;
            if (level > loudest) {
                loudest = level;
                key = tone.key;
            }
        }
        others -= loudest;
        EXPECT_LT(others, 0.002F) << "no second key under the first";
        if (loudest < 0.001F) return {"-", 0.0};
        return {key, 100.0 * loudest / kToneAmplitude};
    }

    float largestStep(std::uint64_t from) const {
        float largest = 0.0F;
        for (std::size_t i = from + 1; 2 * i + 1 < output.size(); ++i)
            largest = std::max(largest, std::abs(output[2 * i + 1] - output[2 * i - 1]));
        return largest;
    }

    // Clicks on the left side (the click's) from `from`: a sound after 200 silent frames.
    std::vector<std::uint64_t> clicksFrom(std::uint64_t from) const {
        std::vector<std::uint64_t> found;
        std::uint64_t silent = 200;
        for (std::size_t frame = 0; 2 * frame < output.size(); ++frame) {
            const bool quiet = output[2 * frame] == 0.0F;
            if (!quiet && silent >= 200 && frame >= from) found.push_back(frame);
            silent = quiet ? silent + 1 : 0;
        }
        return found;
    }

    Note noteNamed(const char* id) {
        for (const Note& note : services->notes().notes())
            if (note.id == id) return note;
        ADD_FAILURE() << "no key " << id;
        return {};
    }
};

TEST_P(LeadWindow, WhatSoundsAfterTheBarLineIsWhatTheMusicianAskedFor) {
    const LeadCase c = GetParam();
    for (const KeyTone& tone : kTones) {
        ASSERT_TRUE(test::writeToneWav(getNotesDirectory() + "/Pad #0 Default/" + tone.key + ".mp3",
                                       tone.hz, 2.0));
    }
    startWith(
        {song(120, c.time68, "A", 80), song(100, c.time68, "B", 60), song(90, c.time68, "D", 70)},
        {.changeOnDownbeat = true});
    state->recallSongAt(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->pad().currentHandle().has_value(); }, 5000));
    play(kRate + 12345);

    state->recallSongAt(1);
    ASSERT_EQ(state->armedIndex(), 1);
    QTest::qWait(200);  // the key armed is decoded ahead, as it would be over the bar's time
    const std::uint64_t barLine = *state->downbeatArming().barLine();
    const auto lead = static_cast<std::uint64_t>(c.leadMs) * kRate / 1000;
    play(barLine - lead - engine->framesRendered());
    ASSERT_FALSE(state->armedIndex()) << "handed on to the bar line";
    ASSERT_EQ(state->setlist().activeIndex(), 1);
    const std::uint64_t given = engine->framesRendered();

    switch (c.command) {
        case Command::stop:
            press(stage_command::TakeBackOrStopAll{});
            break;
        case Command::padKey:
            state->togglePad(noteNamed("C"));
            break;
        case Command::padFader:
            state->applyPanelConfig(state->config().copyWith({.padVol = 30}));
            break;
        case Command::secondRecall:
            state->recallSongAt(2);
            break;
        case Command::tappedTempo:
            state->setTempo(150, TempoSource::tapped);
            break;
    }
    QTest::qWait(200);  // a key asked for now is decoded
    play(barLine + kRate * 3 / 2 - engine->framesRendered());

    // The key after the bar line, once any crossfade is over; then the click after it.
    std::string expectedKey = "B";
    double expectedLevel = 60;
    std::uint64_t heardFrom = barLine + kRate / 2;
    int tempoAfter = c.time68 ? 200 : 100;
    switch (c.command) {
        case Command::stop:
            expectedKey = "-";
            expectedLevel = 0;
            break;
        case Command::padKey:
            expectedKey = "C";
            break;
        case Command::padFader:
            expectedLevel = 30;
            break;
        case Command::secondRecall:
            // Too close to the bar line for every command to arrive: the next one takes it.
            if (lead < 2 * 1024) {
                heardFrom = *state->downbeatArming().barLine();
                EXPECT_EQ(state->armedIndex(), 2);
                const std::pair<std::string, double> first = heardKey(barLine + kRate / 2);
                EXPECT_EQ(first.first, "B") << "the first song for one bar";
                play(heardFrom + kRate - engine->framesRendered());
                heardFrom += kRate / 2;
            }
            expectedKey = "D";
            expectedLevel = 70;
            tempoAfter = c.time68 ? 180 : 90;
            break;
        case Command::tappedTempo:
            tempoAfter = c.time68 ? 300 : 150;
            break;
    }
    const auto [key, level] = heardKey(heardFrom);
    const float step = largestStep(given - kRate / 10);
    EXPECT_EQ(key, expectedKey);
    EXPECT_NEAR(level, expectedLevel, 1.0);
    EXPECT_LT(step, kLargestSmoothStep) << "a key cut off";
    const std::int64_t shownPadVol = c.command == Command::padFader       ? 30
                                     : c.command == Command::secondRecall ? 70
                                                                          : 60;
    EXPECT_EQ(state->config().padVol, shownPadVol) << "the panels show what is heard";

    const std::vector<std::uint64_t> clicks = clicksFrom(barLine - 10);
    if (c.command == Command::stop) {
        EXPECT_TRUE(clicks.empty()) << "the click stopped";
    } else if (c.command != Command::secondRecall) {
        ASSERT_GE(clicks.size(), 2U);
        EXPECT_LE(clicks[0] - barLine, 64U) << "the click's change lands on the bar line";
        EXPECT_EQ(clicks[1] - clicks[0], test::clickFrame(0, tempoAfter, 1));
    }

    std::cout << "| " << commandName(c.command) << " | " << c.leadMs << " | "
              << (c.time68 ? "6/8" : "4/4") << " | " << key << " | " << std::fixed
              << std::setprecision(1) << level << " | " << std::setprecision(4) << step << " |\n";
}

std::vector<LeadCase> allCases() {
    std::vector<LeadCase> cases;
    for (const bool time68 : {false, true})
        for (const Command command : {Command::stop, Command::padKey, Command::padFader,
                                      Command::secondRecall, Command::tappedTempo})
            for (const int leadMs : {240, 150, 60, 10}) cases.push_back({command, leadMs, time68});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, LeadWindow, ::testing::ValuesIn(allCases()));

}  // namespace
}  // namespace velmora
