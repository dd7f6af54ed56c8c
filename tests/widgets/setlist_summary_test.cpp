/*
 * Checks the functions that turn a song into the short texts on its card and find the active song
 * in a list. They are called directly with tables of inputs and expected results, with no widgets
 * involved.
 */
#include <gtest/gtest.h>

#include "setlist_test_songs.h"
#include "widgets/setlist/song_summary.h"

namespace velmora {
namespace {

// A prefix is "Pad #", at least one digit and one blank, at the very start. "Pad #12 Warm" gives
// "Warm", while a folder that misses any part is kept whole.
TEST(SetlistSummary, TimbreLabelDropsOnlyTheNumberingPrefix) {
    const struct {
        std::optional<std::string> folder;
        QString label;
    } cases[] = {
        {"Pad #12 Warm", "Warm"},
        {"Pad #1 Airy High", "Airy High"},
        {"Pad #X Warm", "Pad #X Warm"},
        {"My Pads", "My Pads"},
        {"Pad # Warm", "Pad # Warm"},           // no digits
        {"Pad #3", "Pad #3"},                   // no blank after the number
        {"Pad #3  Wide", " Wide"},              // one blank belongs to the prefix
        {"Pad #2 Pad #3 Deep", "Pad #3 Deep"},  // only the first, leading match
        {"The Pad #2 Warm", "The Pad #2 Warm"},
        {std::nullopt, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timbreLabel(c.folder), c.label) << c.folder.value_or("<none>");
    }
}

// Missing parts leave no stray blank: "Pad #7 " has nothing after its prefix, so the last summary
// ends at the key, "90 4/4 E".
TEST(SetlistSummary, CardSummaryNamesKeyAndTimbre) {
    const auto notes = test::testNotes();
    const struct {
        SetlistSong song;
        QString summary;
    } cases[] = {
        {test::makeSong("a", "A", 72, true, "Db", "Pad #2 Shimmer"), "72 6/8 C# Shimmer"},
        {test::makeSong("b", "B", 68, false), "68 4/4 --"},
        {test::makeSong("c", "C", 84, false, "Gb", "My Pads"), "84 4/4 Gb My Pads"},
        {test::makeSong("d", "D", 90, false, "E", "Pad #7 "), "90 4/4 E"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cardSummary(c.song.config, notes), c.summary);
    }
}

// Two songs share the id "y", at positions 1 and 2, and the result is 1. An unknown id and no id
// both give -1.
TEST(SetlistSummary, ActiveIndexIsTheFirstMatch) {
    const std::vector<SetlistSong> songs = {test::makeSong("x", "1"), test::makeSong("y", "2"),
                                            test::makeSong("y", "3")};
    EXPECT_EQ(activeIndex(songs, std::string("y")), 1);
    EXPECT_EQ(activeIndex(songs, std::string("z")), -1);
    EXPECT_EQ(activeIndex(songs, std::nullopt), -1);
}

}  // namespace
}  // namespace velmora
