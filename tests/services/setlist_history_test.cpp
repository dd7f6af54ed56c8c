/*
 * Follows the earlier versions of a setlist that saving leaves behind. Each test saves numbered
 * lists through the storage and then reads the history, newest first, to see which lists were
 * kept. A clock owned by the fixture decides whether two saves belong to one burst of edits, so no
 * test has to wait. Versions replaced by an import or a restore are flagged and kept beyond the
 * limit for ordinary edits. A history that fails to read or write must not stop the setlist itself
 * from being saved.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>

#include "platform/preferences_store.h"
#include "services/setlist_history.h"
#include "services/setlist_storage.h"
#include "support/session/temp_home.h"

namespace velmora {
namespace {

// Gives n % 3 + 1 songs with n in their ids and names, so neighbouring versions differ in length
// as well as text: version(2) has three songs and version(3) has one.
std::vector<SetlistSong> version(int n) {
    std::vector<SetlistSong> songs;
    for (int k = 0; k <= n % 3; ++k)
        songs.push_back(SetlistSong{std::to_string(n) + "-" + std::to_string(k),
                                    "Versão " + std::to_string(n), AppConfig{}});
    return songs;
}

class SetlistHistoryTest : public ::testing::Test {
  protected:
    SetlistHistoryTest() {
        // The clock reads the member at each call, so changing now takes effect from the next save
        // on.
        storage.setClock([this] { return now; });
    }
    // Moves the clock past the time within which edits count as one change.
    void later() { now = now.addSecs(SetlistHistory::kEditBurstSeconds + 1); }

    // Members are built in this order and destroyed in reverse, so the temporary home is there
    // before the store and outlasts it, and the store outlasts the storage that uses it.
    test::TempHome home;
    PreferencesStore store;
    SetlistStorage storage{store};
    QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(19, 0), Qt::UTC);
};

TEST_F(SetlistHistoryTest, EverySaveKeepsTheListItReplacesAndTheLast30Stay) {
    EXPECT_TRUE(storage.history().versions().empty());
    EXPECT_TRUE(storage.history().filePath().endsWith("/setlist-history.json"));
    // The first save replaces nothing and leaves no version. Saves 2 to 35 replace versions 1 to
    // 34, of which the newest 30 stay, from 34 down to 5.
    for (int n = 1; n <= 35; ++n) {
        ASSERT_TRUE(storage.save(version(n)));
        later();
    }
    // A save that changes nothing adds nothing.
    ASSERT_TRUE(storage.save(version(35)));

    const std::vector<SetlistVersion> kept = storage.history().versions();
    ASSERT_EQ(kept.size(), 30U);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        // Index 0 is version 34 and index 29 is version 5. Had the repeated save of version 35
        // been recorded, index 0 would hold 35.
        EXPECT_EQ(kept[i].songs, version(34 - static_cast<int>(i)));  // newest first
        EXPECT_TRUE(kept[i].savedAt.isValid());
        if (i > 0) {
            EXPECT_LE(kept[i].savedAt, kept[i - 1].savedAt);
        }
    }
    EXPECT_EQ(storage.load(), version(35));
}

TEST_F(SetlistHistoryTest, AnUnreadableHistoryReadsEmptyAndIsReplacedNeverTheSetlist) {
    ASSERT_TRUE(storage.save(version(1)));
    later();
    QFile file(storage.history().filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    EXPECT_TRUE(storage.history().versions().empty());

    ASSERT_TRUE(storage.save(version(2)));
    // The history starts afresh with the list this save replaced, and nothing is recovered from
    // the damaged file.
    ASSERT_EQ(storage.history().versions().size(), 1U);
    EXPECT_EQ(storage.history().versions()[0].songs, version(1));
}

TEST_F(SetlistHistoryTest, EditsCloseTogetherAreOneVersionHoldingTheListFromBeforeThem) {
    ASSERT_TRUE(storage.save(version(1)));
    later();
    // Nine saves, 20 seconds apart. The first keeps version 1, and the others join that burst
    // instead of adding versions 2 to 9.
    for (int n = 2; n <= 10; ++n) {
        ASSERT_TRUE(storage.save(version(n)));
        now = now.addSecs(20);
    }
    std::vector<SetlistVersion> kept = storage.history().versions();
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].songs, version(1));

    later();
    ASSERT_TRUE(storage.save(version(11)));
    kept = storage.history().versions();
    ASSERT_EQ(kept.size(), 2U);
    EXPECT_EQ(kept[0].songs, version(10)) << "a pause starts a new version";
}

// Import, then a hundred edits spread over hours, then restore: the list the import replaced is
// still there, whole, and a restore keeps the list it replaces too.
TEST_F(SetlistHistoryTest, AListAnImportReplacedOutlivesAnyNumberOfEdits) {
    ASSERT_TRUE(storage.save(version(1)));
    later();
    // The last argument marks the replaced list as one swapped out whole, not edited.
    ASSERT_TRUE(storage.save(version(100), nullptr, true));
    for (int n = 0; n < 100; ++n) {
        // The pause gives every edit its own version, so a hundred ordinary versions compete for
        // the places and would push out an unprotected one.
        later();
        ASSERT_TRUE(storage.save(version(200 + n)));
    }
    std::vector<SetlistVersion> kept = storage.history().versions();
    // The limit counts ordinary versions, and the one flagged by the import comes on top.
    EXPECT_EQ(kept.size(), static_cast<std::size_t>(SetlistHistory::kKept + 1));
    const auto replaced =
        std::find_if(kept.begin(), kept.end(), [](const SetlistVersion& v) { return v.replaced; });
    ASSERT_NE(replaced, kept.end());
    EXPECT_EQ(replaced->songs, version(1));

    later();
    // This iterator points into kept, so it must be used before kept is assigned again below.
    ASSERT_TRUE(storage.save(replaced->songs, nullptr, true));
    EXPECT_EQ(storage.load(), version(1));
    kept = storage.history().versions();
    ASSERT_TRUE(kept.front().replaced);
    EXPECT_EQ(kept.front().songs, version(299)) << "the restore can itself be undone";
}

TEST_F(SetlistHistoryTest, AHistoryThatCannotBeWrittenIsToldAndTheSaveStillMade) {
    ASSERT_TRUE(storage.save(version(1)));
    // No history file exists yet, since the first save replaced nothing, so a folder can be made
    // at its path.
    later();
    // A folder where the file should be: it cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(storage.history().filePath()));
    ASSERT_TRUE(storage.save(version(2)));
    EXPECT_EQ(storage.load(), version(2));
    // Taking the problem also clears it, so the second call finds nothing.
    EXPECT_FALSE(storage.takeHistoryProblem().isEmpty());
    EXPECT_TRUE(storage.takeHistoryProblem().isEmpty()) << "told once per failure";
}

}  // namespace
}  // namespace velmora
