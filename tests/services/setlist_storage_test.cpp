/*
 * Covers how a setlist is kept as one text value in the preferences, and how the store beneath it
 * treats damage. Tests plant text through the store and load it through the storage, or save songs
 * and inspect the text, since both work on the same file. Text that cannot be decoded loads as an
 * empty list and stays untouched until a save, which first copies it to a key of its own. The last
 * tests drop the storage layer and check the store alone: a broken file is moved aside, and values
 * of the wrong type read as absent.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include "platform/preferences_store.h"
#include "services/setlist_storage.h"
#include "support/session/log_capture.h"
#include "support/session/temp_home.h"

namespace velmora {
namespace {

// The storage is built on the same store the tests use directly, so text set through one is seen
// by the other.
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
    // Between them the names hold JSON's own punctuation, escapes, a line break, accents and an
    // emoji, so an error in quoting or encoding would break the comparison.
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
    // A second storage over the same store must load the same songs, which shows that they come
    // from the store and not from something the first object remembers.
    EXPECT_EQ(SetlistStorage(store).load(), songs);
}

TEST_F(SetlistStorageTest, StoresACompactArrayAndAnEmptyListAsTwoCharacters) {
    ASSERT_TRUE(storage.save({song("a", "One")}));
    const QString stored = *store.text("pad_setlist");
    // Fixes the order of the keys too: id, name, config, with bpm first inside config. Changing
    // that order changes the stored format and fails here.
    EXPECT_TRUE(stored.startsWith(R"([{"id":"a","name":"One","config":{"bpm":72,)"))
        << stored.toStdString();
    // The test song has no space in its values, so any space found would come from formatting.
    EXPECT_FALSE(stored.contains(' '));
    ASSERT_TRUE(storage.save({}));
    EXPECT_EQ(*store.text("pad_setlist"), "[]");
    EXPECT_TRUE(storage.load().empty());
}

// Stored texts that cannot be decoded, whole or in one song.
const char* const kUndecodable[] = {
    "null",
    "{}",
    "not json",
    "[1]",
    R"([{"id":"a","config":{}}])",
    R"([{"id":"a","name":"ok","config":{}},{"id":"b","config":{}}])",
    R"([{"id":"a","name":"x","config":{"bpm":68.0}}])",
    R"([{"id":"a","name":"x"}])",
    R"([{"id":1,"name":"x","config":{}}])"};

// Every key of the preferences file whose name starts with `prefix`, with its text.
QMap<QString, QString> storedTexts(const PreferencesStore& store, const QString& prefix) {
    // Reads the file directly because the end of a kept key is not known beforehand, so the tests
    // have to search by prefix.
    QFile file(store.filePath());
    // A file that cannot be opened gives an empty map, which a caller cannot tell from a file
    // without matching keys.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QMap<QString, QString> texts;
    const QJsonObject values = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = values.begin(); it != values.end(); ++it) {
        // A value that is not text is listed with an empty string, because toString() does not
        // convert other types.
        if (it.key().startsWith(prefix)) texts.insert(it.key(), it.value().toString());
    }
    return texts;
}

TEST_F(SetlistStorageTest, UnreadableValuesLoadEmptyAndStayStoredUntilTheNextSave) {
    // One bad song spoils the whole list: the text with a good song followed by one without a name
    // also loads as empty.
    for (const char* text : kUndecodable) {
        ASSERT_TRUE(store.setText("pad_setlist", text));
        EXPECT_TRUE(storage.load().empty()) << text;
        // Loading must not repair or clear the value, or the next save would have nothing left to
        // keep.
        EXPECT_EQ(*store.text("pad_setlist"), text);
    }
}

TEST_F(SetlistStorageTest, TheNextSaveKeepsAnUnreadableSetlistUnderItsOwnKey) {
    for (const char* text : kUndecodable) {
        // Every text gets its own home and store, so the single kept key expected below can only
        // come from this round.
        test::TempHome scratch;
        PreferencesStore fresh;
        SetlistStorage saving(fresh);
        ASSERT_TRUE(fresh.setText("pad_setlist", text));
        ASSERT_TRUE(saving.load().empty());

        // Started after the load, and compared in full below, so the save must log this one line
        // and nothing else.
        test::LogCapture log;
        ASSERT_TRUE(saving.save({song("new", "Nova")})) << text;
        const auto aside = storedTexts(fresh, "pad_setlist_unreadable_");
        ASSERT_EQ(aside.size(), 1) << text;
        // The kept copy is the original text character for character, not a decoded and rewritten
        // form.
        EXPECT_EQ(aside.first(), QString::fromUtf8(text));
        EXPECT_EQ(log.lines(),
                  QStringList{"[Setlist] Unreadable setlist kept under " + aside.firstKey()});
        EXPECT_EQ(saving.load(), std::vector<SetlistSong>{song("new", "Nova")});

        // Once a readable setlist is stored, later saves leave the kept text alone.
        ASSERT_TRUE(saving.save({}));
        // Compares the whole map, so a second kept key or a changed text would both fail.
        EXPECT_EQ(storedTexts(fresh, "pad_setlist_unreadable_"), aside) << text;
    }
}

TEST_F(SetlistStorageTest, SavingOverAReadableOrEmptySetlistKeepsNothingAside) {
    // Walks through what a save may replace without keeping a copy: nothing stored, an empty list,
    // an empty text. None of these counts as unreadable.
    ASSERT_TRUE(storage.save({}));
    ASSERT_TRUE(storage.save({song("a", "One")}));
    ASSERT_TRUE(store.setText("pad_setlist", ""));
    ASSERT_TRUE(storage.save({song("b", "Two")}));
    EXPECT_TRUE(storedTexts(store, "pad_setlist_unreadable_").isEmpty());
}

TEST_F(SetlistStorageTest, OlderStereoSongsLoadWithSplitChannels) {
    ASSERT_TRUE(
        store.setText("pad_setlist", R"([{"id":"a","name":"Old","config":{"stereo":true}}])"));
    const auto songs = storage.load();
    ASSERT_EQ(songs.size(), 1u);
    // The old stereo flag has no channel fields beside it, so loading derives them: the metronome
    // goes to the first channel and the pad to the second.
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
    // The error text is optional, as the other saves here omit it. When it is given, a failed save
    // must fill it in.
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
    // The store has written nothing yet, and QFile does not create missing folders, so the folder
    // is made first.
    QDir().mkpath(QFileInfo(store.filePath()).absolutePath());
    QFile damaged(store.filePath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The first pair is complete and the damage comes after it, yet the text is not salvaged: the
    // file counts as unreadable as a whole.
    damaged.write("{\"pad_setlist\": \"[]\", broken");
    damaged.close();

    EXPECT_FALSE(store.text("pad_setlist").has_value());
    EXPECT_FALSE(store.boolean("notes_skipped").has_value());
    // Reading leaves the damaged file where it is. This write moves it aside and starts a new file
    // holding the new value.
    ASSERT_TRUE(store.setBoolean("notes_skipped", true));
    EXPECT_EQ(store.boolean("notes_skipped"), true);
    const QStringList aside = QDir(QFileInfo(store.filePath()).absolutePath())
                                  .entryList({"preferences.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
}

TEST(PreferencesStoreTest, ValuesOfAnotherTypeReadAsAbsent) {
    test::TempHome home;
    PreferencesStore store;
    // Each key gets the type the other one normally has. The text "true" is not converted to a
    // boolean, and a stored false is still absent as text.
    ASSERT_TRUE(store.setText("notes_skipped", "true"));
    ASSERT_TRUE(store.setBoolean("pad_setlist", false));
    EXPECT_FALSE(store.boolean("notes_skipped").has_value());
    EXPECT_FALSE(store.text("pad_setlist").has_value());
}

}  // namespace
}  // namespace velmora
