#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/preferences_store.h"
#include "services/setlist_storage.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

class SetlistStorageTest : public ::testing::Test {
protected:
    test::TempHome home;
    PreferencesStore store;
    SetlistStorage storage{store};
};

SetlistSong song(std::string id, std::string name) {
    SetlistSong result{std::move(id), std::move(name), AppConfig{}};
    result.config.bpm = 72;
    result.config.noteId = "Db";
    return result;
}

TEST_F(SetlistStorageTest, NothingStoredLoadsEmpty) {
    EXPECT_TRUE(storage.load().empty());
    ASSERT_TRUE(store.setText("pad_setlist", ""));
    EXPECT_TRUE(storage.load().empty());
}

TEST_F(SetlistStorageTest, RoundTripKeepsOrderIdsNamesAndConfigurations) {
    std::vector<SetlistSong> songs = {
        song("lx1a2b3c0001", "Quote \" and backslash \\"),
        song("lx1a2b3c0002", "Line\nbreak, comma; equals = [brackets]"),
        song("lx1a2b3c0003", "Canção àéîõü 🙌"),
        SetlistSong{"plain", "No key", AppConfig{}},
    };
    songs[1].config.metChannel = OutputChannel::ch1;
    songs[1].config.padChannel = OutputChannel::ch2;
    songs[2].config.padFolder = "Pad #2 Shimmer";
    songs[2].config.lowCut = 0.75;
    ASSERT_TRUE(storage.save(songs));
    EXPECT_EQ(storage.load(), songs);
    EXPECT_EQ(SetlistStorage(store).load(), songs);
}

TEST_F(SetlistStorageTest, StoresACompactArrayAndAnEmptyListAsTwoCharacters) {
    ASSERT_TRUE(storage.save({song("a", "One")}));
    const QString stored = *store.text("pad_setlist");
    EXPECT_TRUE(stored.startsWith(R"([{"id":"a","name":"One","config":{"bpm":72,)"))
        << stored.toStdString();
    EXPECT_FALSE(stored.contains(' '));
    ASSERT_TRUE(storage.save({}));
    EXPECT_EQ(*store.text("pad_setlist"), "[]");
    EXPECT_TRUE(storage.load().empty());
}

TEST_F(SetlistStorageTest, UnreadableValuesLoadEmptyAndStayStoredUntilTheNextSave) {
    const char* bad[] = {
        "null", "{}", "not json", "[1]", R"([{"id":"a","config":{}}])",
        R"([{"id":"a","name":"ok","config":{}},{"id":"b","config":{}}])",
        R"([{"id":"a","name":"x","config":{"bpm":68.0}}])", R"([{"id":"a","name":"x"}])",
        R"([{"id":1,"name":"x","config":{}}])"};
    for (const char* text : bad) {
        ASSERT_TRUE(store.setText("pad_setlist", text));
        EXPECT_TRUE(storage.load().empty()) << text;
        EXPECT_EQ(*store.text("pad_setlist"), text);
    }
}

TEST_F(SetlistStorageTest, OlderStereoSongsLoadWithSplitChannels) {
    ASSERT_TRUE(
        store.setText("pad_setlist", R"([{"id":"a","name":"Old","config":{"stereo":true}}])"));
    const auto songs = storage.load();
    ASSERT_EQ(songs.size(), 1u);
    EXPECT_EQ(songs[0].config.metChannel, OutputChannel::ch1);
    EXPECT_EQ(songs[0].config.padChannel, OutputChannel::ch2);
}

TEST_F(SetlistStorageTest, SaveReportsAFailureWhenTheStoreCannotWrite) {
    // A store inside a "folder" that is a file can never be written, whoever runs the test.
    QFile blocker(home.path() + "/not-a-folder");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferencesStore broken(home.path() + "/not-a-folder/preferences.json");
    SetlistStorage failing(broken);
    QString error;
    EXPECT_FALSE(failing.save({song("a", "One")}, &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(PreferencesStoreTest, AnUnreadableFileIsMovedAsideNotOverwritten) {
    test::TempHome home;
    PreferencesStore store;
    QDir().mkpath(QFileInfo(store.filePath()).absolutePath());
    QFile damaged(store.filePath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"pad_setlist\": \"[]\", broken");
    damaged.close();

    EXPECT_FALSE(store.text("pad_setlist").has_value());
    EXPECT_FALSE(store.boolean("notes_skipped").has_value());
    ASSERT_TRUE(store.setBoolean("notes_skipped", true));
    EXPECT_EQ(store.boolean("notes_skipped"), true);
    const QStringList aside = QDir(QFileInfo(store.filePath()).absolutePath())
                                  .entryList({"preferences.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
}

TEST(PreferencesStoreTest, ValuesOfAnotherTypeReadAsAbsent) {
    test::TempHome home;
    PreferencesStore store;
    ASSERT_TRUE(store.setText("notes_skipped", "true"));
    ASSERT_TRUE(store.setBoolean("pad_setlist", false));
    EXPECT_FALSE(store.boolean("notes_skipped").has_value());
    EXPECT_FALSE(store.text("pad_setlist").has_value());
}

}  // namespace
}  // namespace velmora
