/*
 * Checks which sends follow from the difference between two configurations. A table pairs one edit
 * with the sends it must cause; the loop makes the edit on a copy of the defaults, compares the
 * two and holds the result against the row. The same pair also decides whether the click has to
 * restart, and the closing checks cover equal configurations and a change that cannot be heard.
 */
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
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(AppConfig&);
        // An empty list is a claim too: the edit must cause no send.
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
        {"other metre", [](AppConfig& c) { c.metre = Metre::sevenEight; }, {Send::clickMetre}},
        {"groups",
         [](AppConfig& c) {
             c.beatGroups = {2, 2};
         },
         {Send::clickMetre}},
        {"groups that do not fit",
         [](AppConfig& c) {
             // These add up to 6 where the row above adds up to 4; groups that do not fit the
             // metre must not reach the click.
             c.beatGroups = {3, 3};
         },
         {}},
        {"division",
         [](AppConfig& c) { c.subdivision = Subdivision::triplets; },
         {Send::clickSubdivision}},
        {"division level", [](AppConfig& c) { c.subdivisionVol = 20; }, {Send::clickSubdivision}},
        // What is not heard is not sent: 6/8 from a stored metre is 6/8 from time68, and a
        // /8 metre plays triplets as none.
        {"6/8 stored both ways", [](AppConfig& c) { c.metre = Metre::sixEight; }, {}},
    };
    for (const auto& c : cases) {
        // Fresh defaults for each row keep one edit from leaking into the next.
        const AppConfig sent;
        AppConfig next = sent;
        c.change(next);
        const AudibleChanges changes = AudibleChanges::between(sent, next);
        // Walking the whole enum catches a surplus send as well as a missing one: the master row
        // needs true for clickLevel and masterLevel and false for the rest.
        for (std::size_t send = 0; send < Send::kSendCount; ++send) {
            const bool expected =
                std::find(c.sends.begin(), c.sends.end(), Send(send)) != c.sends.end();
            EXPECT_EQ(changes.has(Send(send)), expected) << c.field << ", send " << send;
        }
        // Worked out from effective values, so a stored edit that changes nothing heard expects no
        // restart. Levels, outputs and the division have no term here.
        const bool restarts = next.effectiveMetre() != sent.effectiveMetre() ||
                              next.effectiveBeatGroups() != sent.effectiveBeatGroups() ||
                              next.accent != sent.accent || next.metroSound != sent.metroSound;
        EXPECT_EQ(changes.restartsClick(), restarts) << c.field;
    }
    EXPECT_FALSE(AudibleChanges::between(AppConfig{}, AppConfig{}).any());
    // Both sides are in 6/8, so the triplets are the only difference.
    const AppConfig sixEight = AppConfig{}.copyWith({.metre = Metre::sixEight});
    EXPECT_FALSE(
        AudibleChanges::between(sixEight, sixEight.copyWith({.subdivision = Subdivision::triplets}))
            .any());
    EXPECT_TRUE(AudibleChanges::all().has(Send::padTone));
}

}  // namespace
}  // namespace velmora
