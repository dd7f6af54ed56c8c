/*
 * Checks how file names alone are turned into a pack: which names count as audio, which key a name
 * states, and which file wins each of the twelve keys. No sound is read, so names are plain
 * strings and need no files on disk. The last test joins the first two rules and adds the choice
 * between duplicates, which must not depend on the order of the listing.
 */
#include "services/padpack/pad_pack_matcher.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// An empty key means that no key may be read from the name, which is different from a minor key:
// that one is recognised and flagged.
struct NamedCase {
    const char* name;
    std::optional<NamedKey> key;
};

TEST(PadPackMatcher, ReadsTheKeyFromTheWaysMusiciansNameFiles) {
    // The first value is the pitch class from C = 0, the second is true for minor. Flats wrap
    // around, so Cb is 11. The case of a lone m decides: GM is G major, while Ebm is E flat minor.
    const NamedCase cases[] = {
        {"C.wav", NamedKey{0, false}},
        {"C#.wav", NamedKey{1, false}},
        {"Cs.mp3", NamedKey{1, false}},
        {"C sharp.flac", NamedKey{1, false}},
        {"Csharp.ogg", NamedKey{1, false}},
        {"Db.wav", NamedKey{1, false}},
        {"D flat.aiff", NamedKey{1, false}},
        {"C Major.wav", NamedKey{0, false}},
        {"F# maj.wav", NamedKey{6, false}},
        {"GM.wav", NamedKey{7, false}},
        {"01 C.wav", NamedKey{0, false}},
        {"01 - C.wav", NamedKey{0, false}},
        {"12_B.wav", NamedKey{11, false}},
        {"Warm Pad - Bb.wav", NamedKey{10, false}},
        {"pack/sub/Ab.WAV", NamedKey{8, false}},
        {"Cb.wav", NamedKey{11, false}},
        // Minor files are told apart, by every spelling.
        {"C#m.wav", NamedKey{1, true}},
        {"Pad - C#m.wav", NamedKey{1, true}},
        {"C minor.wav", NamedKey{0, true}},
        {"A min.wav", NamedKey{9, true}},
        {"Ebm.wav", NamedKey{3, true}},
        {"D m.wav", NamedKey{2, true}},
        // A capital key beats a lower-case word that reads as one ("em" is Portuguese).
        {"Pad em G.wav", NamedKey{7, false}},
        {"Ambient Bass.wav", std::nullopt},
        {"Cmaj7.wav", std::nullopt},
        {"01.wav", std::nullopt},
        {"Dark Pad.wav", std::nullopt},
    };
    for (const NamedCase& c : cases) {
        EXPECT_EQ(PadPackMatcher::keyOf(c.name), c.key) << c.name;
    }
}

TEST(PadPackMatcher, KeepsAudioOnlyAndSkipsArchiverLeftovers) {
    // The extension is compared without regard to case.
    for (const char* name : {"a.wav", "a.FLAC", "a.ogg", "a.mp3", "a.aif", "a.AIFF"})
        EXPECT_TRUE(PadPackMatcher::isAudioName(name)) << name;
    // Only the last extension counts, so C.wav.zip is no audio, and a name starting with ._ is
    // skipped even outside __MACOSX.
    for (const char* name :
         {"C.txt", "C.pdf", "C", "__MACOSX/._C.wav", "pack/._C.wav", "C.wav.zip"})
        EXPECT_FALSE(PadPackMatcher::isAudioName(name)) << name;
}

TEST(PadPackMatcher, BuildsOneFilePerKeyAndReportsTheRest) {
    // Holds two files for C# and two for D, two minor files, and nothing usable for A# or B: the
    // only B is an archiver's leftover, so 10 and 11 are expected as missing.
    const std::vector<std::string> names = {
        "Pad/Readme.txt", "Pad/01 C.wav", "Pad/Db.wav",      "Pad/C#.wav",  "Pad/D.mp3",
        "Pad/D.wav",      "Pad/Eb.flac",  "Pad/E Major.ogg", "Pad/F.aiff",  "Pad/F#.wav",
        "Pad/G.wav",      "Pad/Ab.wav",   "Pad/A.wav",       "Pad/C#m.wav", "Pad/A minor.wav",
        "Pad/Intro.wav",  "Pad/._B.wav"};
    const PadPackMatch first = PadPackMatcher::match(names);
    // The same names backwards, so a rule such as "first one wins" would pick other files and show
    // up below.
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    const PadPackMatch second = PadPackMatcher::match(reversed);

    EXPECT_EQ(first.keys[0], "Pad/01 C.wav");
    // Enharmonic and format duplicates: the same one wins whatever the listing order.
    EXPECT_EQ(first.keys[1], second.keys[1]);
    // The WAV wins over the MP3 of the same key although the MP3 is listed first.
    EXPECT_EQ(first.keys[2], "Pad/D.wav");
    EXPECT_EQ(first.keys[4], "Pad/E Major.ogg");
    EXPECT_EQ(first.missingKeys(), (std::vector<int>{10, 11}));
    // Minor files are kept in a list of their own, so A minor does not displace the major A and is
    // not counted as unused.
    ASSERT_EQ(first.minorFiles.size(), 2U);
    EXPECT_EQ(first.minorFiles[0].name, "Pad/C#m.wav");
    EXPECT_EQ(first.minorFiles[1].pitchClass, 9);
    EXPECT_EQ(first.keys[1], "Pad/C#.wav");
    // Losing duplicates and audio without a key end up here, sorted by name and not in listing
    // order. The text file and the ._ file are not audio and are left out altogether.
    EXPECT_EQ(first.unused, (std::vector<std::string>{"Pad/D.mp3", "Pad/Db.wav", "Pad/Intro.wav"}));
    EXPECT_EQ(first.unused, second.unused);
}

}  // namespace
}  // namespace velmora
