#include <gtest/gtest.h>

#include <QFile>

#include "platform/preferences_store.h"
#include "services/setlist_history.h"
#include "services/setlist_storage.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

std::vector<SetlistSong> version(int n) {
    std::vector<SetlistSong> songs;
    for (int k = 0; k <= n % 3; ++k)
        songs.push_back(SetlistSong{std::to_string(n) + "-" + std::to_string(k),
                                    "Versão " + std::to_string(n), AppConfig{}});
    return songs;
}

class SetlistHistoryTest : public ::testing::Test {
  protected:
    test::TempHome home;
    PreferencesStore store;
    SetlistStorage storage{store};
};

TEST_F(SetlistHistoryTest, EverySaveKeepsTheListItReplacesAndTheLast30Stay) {
    EXPECT_TRUE(storage.history().versions().empty());
    EXPECT_TRUE(storage.history().filePath().endsWith("/setlist-history.json"));
    for (int n = 1; n <= 35; ++n) ASSERT_TRUE(storage.save(version(n)));
    // A save that changes nothing adds nothing.
    ASSERT_TRUE(storage.save(version(35)));

    const std::vector<SetlistVersion> kept = storage.history().versions();
    ASSERT_EQ(kept.size(), 30U);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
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
    QFile file(storage.history().filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    EXPECT_TRUE(storage.history().versions().empty());

    ASSERT_TRUE(storage.save(version(2)));
    ASSERT_EQ(storage.history().versions().size(), 1U);
    EXPECT_EQ(storage.history().versions()[0].songs, version(1));
}

}  // namespace
}  // namespace velmora
