#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "session/audible_changes.h"

namespace velmora {
namespace {

using Send = AudibleChanges::Send;

TEST(AudibleChanges, EachFieldNeedsItsOwnSendAndNothingElse) {
    const struct {
        const char* field;
        void (*change)(AppConfig&);
        std::vector<Send> sends;
    } cases[] = {
        {"metre", [](AppConfig& c) { c.time68 = !c.time68; }, {Send::clickMetre}},
        {"accent", [](AppConfig& c) { c.accent = !c.accent; }, {Send::clickAccent}},
        {"sound", [](AppConfig& c) { c.metroSound = "wood"; }, {Send::clickSound}},
        {"click level", [](AppConfig& c) { c.metVol += 1; }, {Send::clickLevel}},
        {"master", [](AppConfig& c) { c.masterVol -= 1; }, {Send::clickLevel, Send::masterLevel}},
        {"click outputs",
         [](AppConfig& c) { c.metChannel = OutputChannel::ch1; },
         {Send::clickRoute}},
        {"pad level", [](AppConfig& c) { c.padVol += 1; }, {Send::padLevel}},
        {"pad outputs", [](AppConfig& c) { c.padChannel = OutputChannel::ch2; }, {Send::padRoute}},
        {"soft", [](AppConfig& c) { c.softPad = !c.softPad; }, {Send::padTone}},
        {"low cut", [](AppConfig& c) { c.lowCut = 0.5; }, {Send::padTone}},
        {"tempo", [](AppConfig& c) { c.bpm += 1; }, {}},
        {"key", [](AppConfig& c) { c.noteId = "A"; }, {}},
        {"pad folder", [](AppConfig& c) { c.padFolder = "Pad #1"; }, {}},
        {"click on", [](AppConfig& c) { c.metronomeOn = true; }, {}},
    };
    for (const auto& c : cases) {
        const AppConfig sent;
        AppConfig next = sent;
        c.change(next);
        const AudibleChanges changes = AudibleChanges::between(sent, next);
        for (std::size_t send = 0; send < Send::kSendCount; ++send) {
            const bool expected =
                std::find(c.sends.begin(), c.sends.end(), Send(send)) != c.sends.end();
            EXPECT_EQ(changes.has(Send(send)), expected) << c.field << ", send " << send;
        }
        const bool restarts = next.time68 != sent.time68 || next.accent != sent.accent ||
                              next.metroSound != sent.metroSound;
        EXPECT_EQ(changes.restartsClick(), restarts) << c.field;
    }
    EXPECT_FALSE(AudibleChanges::between(AppConfig{}, AppConfig{}).any());
    EXPECT_TRUE(AudibleChanges::all().has(Send::padTone));
}

}  // namespace
}  // namespace velmora
