/*
 * Feeds raw bytes to a MIDI parser and hands ready-made messages to a mapping, and checks what
 * each stage gives back. The parser carries state from one delivery to the next: the running
 * status and a half-received message. The mapping turns a message into an action or a song index,
 * and it too remembers things, such as which controller is already down, so the order of the calls
 * matters. The later tests cover teaching a trigger and the stored JSON form.
 */
#include <gtest/gtest.h>

#include <vector>

#include "services/midi/midi_mapping.h"
#include "services/midi/midi_message.h"

namespace velmora {
namespace {

using Kind = MidiMessage::Kind;

// The parser comes in by reference, so a status byte or half a message left by one call is still
// there for the next. The result holds just the messages completed by these bytes.
std::vector<MidiMessage> parse(std::vector<std::uint8_t> bytes, MidiParser& parser) {
    std::vector<MidiMessage> out;
    parser.feed(bytes.data(), bytes.size(), out);
    return out;
}

TEST(MidiParserTest, BytesBecomeChannelMessages) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::vector<MidiMessage> expected;
    };
    // The low four bits of a status byte are the channel counted from 0, while messages count from
    // 1: 0x93 gives channel 4 and 0x8F gives 16. A kind with one data byte leaves the last field
    // at 0.
    const std::vector<Case> cases = {
        {"note on, channel 1", {0x90, 60, 100}, {{Kind::noteOn, 1, 60, 100}}},
        {"velocity 0 is a note off", {0x93, 60, 0}, {{Kind::noteOff, 4, 60, 0}}},
        {"note off", {0x8F, 61, 40}, {{Kind::noteOff, 16, 61, 40}}},
        {"running status",
         {0xB0, 64, 127, 64, 0, 65, 90},
         {{Kind::controlChange, 1, 64, 127},
          {Kind::controlChange, 1, 64, 0},
          {Kind::controlChange, 1, 65, 90}}},
        {"program changes, one data byte, running",
         {0xC2, 5, 6},
         {{Kind::programChange, 3, 5, 0}, {Kind::programChange, 3, 6, 0}}},
        {"clock bytes inside a message", {0x90, 0xF8, 62, 0xFE, 80}, {{Kind::noteOn, 1, 62, 80}}},
        {"system exclusive skipped, running status ends",
         {0xC0, 1, 0xF0, 0x7E, 0x01, 0x02, 0xF7, 3, 0xC0, 4},
         {{Kind::programChange, 1, 1, 0}, {Kind::programChange, 1, 4, 0}}},
        {"data before any status", {60, 100, 0x90, 60, 100}, {{Kind::noteOn, 1, 60, 100}}},
        {"pitch bend is another kind", {0xE0, 0, 64}, {{Kind::other, 1, 0, 64}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new parser for each row, otherwise the running status of one row would turn the
        // leading 60, 100 of "data before any status" into a message.
        MidiParser parser;
        EXPECT_EQ(parse(c.bytes, parser), c.expected);
    }
    // A message split over two deliveries, and running status across them.
    MidiParser parser;
    // Note on for channel 2 with its velocity still to come, so nothing is given out yet. In the
    // next delivery 99 completes it, and 61, 98 form a second note under the same status.
    EXPECT_TRUE(parse({0x91, 60}, parser).empty());
    EXPECT_EQ(parse({99, 61, 98}, parser),
              (std::vector<MidiMessage>{{Kind::noteOn, 2, 60, 99}, {Kind::noteOn, 2, 61, 98}}));
}

TEST(MidiMappingTest, MessagesTurnIntoActionsOrSongs) {
    MidiMapping mapping;
    mapping.setTrigger(MidiAction::nextSong, MidiTrigger{Kind::controlChange, 64});
    mapping.setTrigger(MidiAction::toggleClick, MidiTrigger{Kind::noteOn, 36});
    mapping.setTrigger(MidiAction::stopAll, MidiTrigger{Kind::programChange, 127});
    struct Case {
        const char* what;
        MidiMessage message;
        std::optional<MidiAction> action;
        std::optional<int> song;
    };
    // The rows share one mapping and depend on their order. Controller 64 goes down at 127, stays
    // down at 127 and 90, is released by 63, and so counts as a new press at 100. The channel 9
    // row fires at 64 although channel 1 is still down at 100, so the pressed state is kept per
    // channel.
    const std::vector<Case> cases = {
        {"pedal down", {Kind::controlChange, 1, 64, 127}, MidiAction::nextSong, {}},
        {"still down, value sent again", {Kind::controlChange, 1, 64, 127}, {}, {}},
        {"sweeping through the upper half", {Kind::controlChange, 1, 64, 90}, {}, {}},
        {"pedal up does nothing", {Kind::controlChange, 1, 64, 63}, {}, {}},
        {"down again: a second press", {Kind::controlChange, 1, 64, 100}, MidiAction::nextSong, {}},
        {"half down on another channel counts",
         {Kind::controlChange, 9, 64, 64},
         MidiAction::nextSong,
         {}},
        {"another controller", {Kind::controlChange, 1, 1, 127}, {}, {}},
        {"taught note", {Kind::noteOn, 10, 36, 90}, MidiAction::toggleClick, {}},
        {"its release", {Kind::noteOff, 10, 36, 0}, {}, {}},
        {"program 0 is the first song", {Kind::programChange, 1, 0, 0}, {}, 0},
        {"program 4 is the fifth", {Kind::programChange, 2, 4, 0}, {}, 4},
        {"a taught program is its action",
         {Kind::programChange, 1, 127, 0},
         MidiAction::stopAll,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MidiMapping::Outcome outcome = mapping.interpret(c.message);
        EXPECT_EQ(outcome.action, c.action);
        EXPECT_EQ(outcome.songIndex, c.song);
    }

    // On one channel, the others are not heard.
    mapping.setChannel(2);
    // The value 0 releases the pedal first, so the 127 that follows would be a fresh press. That
    // it gives no action is therefore due to the channel and not to a pedal still held down.
    EXPECT_FALSE(mapping.interpret({Kind::controlChange, 1, 64, 0}).action);
    EXPECT_FALSE(mapping.interpret({Kind::controlChange, 1, 64, 127}).action);
    EXPECT_EQ(mapping.interpret({Kind::controlChange, 2, 64, 127}).action, MidiAction::nextSong);
    // Song selection by program number obeys the channel as well: with any channel allowed,
    // program 1 would give index 1.
    EXPECT_FALSE(mapping.interpret({Kind::programChange, 3, 1, 0}).songIndex);
    // MIDI has 16 channels, so 17 is out of range and falls back to listening on all of them.
    mapping.setChannel(17);
    EXPECT_EQ(mapping.channel(), MidiMapping::kAnyChannel);
}

TEST(MidiMappingTest, LearningTakesTheNextPressAndMovesATriggerFromAnotherAction) {
    MidiMapping mapping;
    mapping.setTrigger(MidiAction::previousSong, MidiTrigger{Kind::noteOn, 40});
    mapping.learn(MidiAction::nextSong);
    // A release and a controller value in the lower half are no presses. They are refused and
    // leave learning switched on, so the note on below can still be taken.
    EXPECT_FALSE(mapping.offerForLearning({Kind::noteOff, 1, 40, 0}));
    EXPECT_FALSE(mapping.offerForLearning({Kind::controlChange, 1, 64, 10}));
    // The trigger keeps kind and number but not the channel, so the 5 sent here does not show up
    // in the learned trigger.
    EXPECT_TRUE(mapping.offerForLearning({Kind::noteOn, 5, 40, 100}));
    EXPECT_FALSE(mapping.learning());
    EXPECT_EQ(mapping.trigger(MidiAction::nextSong), (MidiTrigger{Kind::noteOn, 40}));
    EXPECT_FALSE(mapping.trigger(MidiAction::previousSong)) << "one pedal, one action";
    EXPECT_FALSE(mapping.offerForLearning({Kind::noteOn, 5, 41, 100})) << "not learning";

    mapping.learn(MidiAction::tapTempo);
    // Cancelling ends the wait without storing anything, so tapTempo stays without a trigger.
    mapping.cancelLearning();
    EXPECT_FALSE(mapping.offerForLearning({Kind::noteOn, 5, 41, 100}));
    EXPECT_FALSE(mapping.trigger(MidiAction::tapTempo));
}

TEST(MidiMappingTest, StoredFormRoundTripsAndReadsWhatItCan) {
    MidiMapping mapping;
    mapping.setChannel(10);
    mapping.setTrigger(MidiAction::nextSong, MidiTrigger{Kind::controlChange, 64});
    mapping.setTrigger(MidiAction::tapTempo, MidiTrigger{Kind::programChange, 3});
    const MidiMapping read = MidiMapping::fromJson(mapping.toJson());
    EXPECT_EQ(read.channel(), 10);
    EXPECT_EQ(read.trigger(MidiAction::nextSong), (MidiTrigger{Kind::controlChange, 64}));
    EXPECT_EQ(read.trigger(MidiAction::tapTempo), (MidiTrigger{Kind::programChange, 3}));
    EXPECT_FALSE(read.trigger(MidiAction::stopAll));

    // Text that cannot be used gives a mapping on its default channel, not an error.
    for (const char* text : {"", "[]", "{\"channel\":\"x\"}", "not json"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(MidiMapping::fromJson(text).channel(), MidiMapping::kAnyChannel);
    }
    // Triggers are judged one by one: "pedal" is not a known kind and 200 is above the highest
    // data value, 127, so these two are dropped while the channel and the valid note 36 survive.
    const MidiMapping partial = MidiMapping::fromJson(
        R"({"channel":3,"triggers":{"nextSong":{"kind":"pedal","number":1},)"
        R"("stopAll":{"kind":"note","number":200},"toggleClick":{"kind":"note","number":36}}})");
    EXPECT_EQ(partial.channel(), 3);
    EXPECT_FALSE(partial.trigger(MidiAction::nextSong));
    EXPECT_FALSE(partial.trigger(MidiAction::stopAll));
    EXPECT_EQ(partial.trigger(MidiAction::toggleClick), (MidiTrigger{Kind::noteOn, 36}));
}

}  // namespace
}  // namespace velmora
