/*
 * Sends a setlist with a section map through the export format, the stored setlist and the
 * history, and expects equal songs from each. A field lost in any of these conversions would make
 * the comparison fail.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/preferences_store.h"
#include "services/setlist_file.h"
#include "services/setlist_history.h"
#include "services/setlist_storage.h"
#include "support/session/temp_home.h"

namespace velmora {
namespace {

// The sections differ on purpose: one has a 3+2+2 grouping that fills its seven-eight bar, and one
// has an empty name. The second song has no map, so both kinds sit in one list.
std::vector<SetlistSong> mappedSetlist() {
    SetlistSong song{"m1", "Com mapa", AppConfig{}};
    song.config =
        song.config.copyWith({.sections = std::vector<SongSection>{
                                  {"Intro", 2, Metre::fourFour, {}, 120, {}, false},
                                  {"Ponte", 2, Metre::sevenEight, {3, 2, 2}, 100, {}, true},
                                  {"", 2, Metre::fourFour, {}, 140, 80, false}}});
    return {song, SetlistSong{"p2", "Sem mapa", AppConfig{}}};
}

// Export, import, the stored setlist and its history all carry a song's map.
TEST(SetlistSectionsTest, TheMapTravelsWithTheSongEverywhereItIsKept) {
    const std::vector<SetlistSong> songs = mappedSetlist();
    const SetlistFile::Reading imported = SetlistFile::decode(SetlistFile::encode(songs));
    ASSERT_TRUE(imported.ok()) << imported.problem.toStdString();
    EXPECT_EQ(imported.songs, songs);
    // Checks the sections directly, so the test does not rest on song equality alone.
    EXPECT_EQ(imported.songs[0].config.sections.size(), 3U);

    test::TempHome home;
    PreferencesStore store;
    SetlistStorage storage(store);
    ASSERT_TRUE(storage.save(songs));
    EXPECT_EQ(storage.load(), songs);
    // Saving an empty list pushes the mapped one into the history, where it becomes the newest
    // version.
    ASSERT_TRUE(storage.save({}));
    const std::vector<SetlistVersion> versions = storage.history().versions();
    ASSERT_FALSE(versions.empty());
    EXPECT_EQ(versions.front().songs, songs);
}

}  // namespace
}  // namespace velmora
