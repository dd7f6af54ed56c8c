/*
 * Checks the setlist file format from both ends: songs written to a file come back equal, and
 * contents that do not fit the format are refused with a reason. Between the two, merging decides
 * which ids survive when imported songs are appended to a list or replace it. Reading and merging
 * return values and leave the stored setlist alone, so saving is a separate step for the caller.
 * The helpers build songs with known ids, which lets the tests name the exact ids they expect.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/preferences_store.h"
#include "services/setlist_file.h"
#include "services/setlist_storage.h"
#include "support/session/temp_home.h"

namespace velmora {
namespace {

// An odd tempo also sets time68, so one argument varies two fields: 71 gives true, while 72 and 84
// give false.
SetlistSong song(std::string id, std::string name, std::int64_t bpm = 72) {
    SetlistSong result{std::move(id), std::move(name), AppConfig{}};
    result.config.bpm = bpm;
    result.config.time68 = bpm % 2 == 1;
    result.config.noteId = "Db";
    result.config.padFolder = "Pad #2 Shimmer";
    result.config.metChannel = OutputChannel::ch1;
    return result;
}

// The names carry quotes, a line break and an accented letter, which the file must escape or
// encode and then give back unchanged.
std::vector<SetlistSong> sunday() {
    return {song("a1", "Abertura \"ao vivo\"", 71), song("b2", "Louvor\nda noite"),
            song("c3", "Comunhão", 84)};
}

// The count sits behind a shared pointer because std::function may be copied, and copies must go
// on counting together. Each call to counter() starts a new count, so the first id made is "new1".
std::function<std::string()> counter() {
    auto next = std::make_shared<int>(0);
    return [next] { return "new" + std::to_string(++*next); };
}

TEST(SetlistFileTest, ExportThenImportGivesBackEverySongAndField) {
    QTemporaryDir folder;
    const QString path = folder.filePath(SetlistFile::defaultFileName(QDate(2026, 12, 20)));
    EXPECT_TRUE(path.endsWith("setlist-2026-12-20.velmora-setlist"));
    ASSERT_TRUE(SetlistFile::write(path, sunday()));
    const SetlistFile::Reading reading = SetlistFile::read(path);
    ASSERT_TRUE(reading.ok()) << reading.problem.toStdString();
    EXPECT_EQ(reading.songs, sunday());

    // Replacing an emptied list keeps every id; an empty setlist exports and imports too.
    EXPECT_EQ(SetlistFile::merged({}, reading.songs, false, counter()), sunday());
    // Writes over the file from the export above, so this also shows that an existing file is
    // replaced.
    ASSERT_TRUE(SetlistFile::write(path, {}));
    EXPECT_TRUE(SetlistFile::read(path).ok());
    EXPECT_TRUE(SetlistFile::read(path).songs.empty());
}

TEST(SetlistFileTest, AppendGivesNewIdsOnlyWhereTheyWouldRepeat) {
    const std::vector<SetlistSong> current = {song("a1", "Um"), song("x9", "Dois")};
    std::vector<SetlistSong> imported = sunday();
    imported.push_back(song("c3", "Repetida no arquivo"));
    const std::vector<SetlistSong> result = SetlistFile::merged(current, imported, true, counter());
    ASSERT_EQ(result.size(), 6U);
    std::vector<std::string> ids;
    for (const SetlistSong& s : result) ids.push_back(s.id);
    // The imported a1 clashes with the current list and becomes new1, while b2 and the first c3
    // are free and stay. The second c3 repeats one from the same import and becomes new2. The id
    // maker is therefore used up only on clashes.
    EXPECT_EQ(ids, (std::vector<std::string>{"a1", "x9", "new1", "b2", "c3", "new2"}));
    EXPECT_EQ(result[2].name, sunday()[0].name);
    EXPECT_EQ(result[2].config, sunday()[0].config);

    // Replace: the current list goes, the file's ids stay.
    const std::vector<SetlistSong> replaced =
        SetlistFile::merged(current, sunday(), false, counter());
    EXPECT_EQ(replaced, sunday());

    // An id maker stuck on one value still ends with ids that differ.
    const std::vector<SetlistSong> stuck = SetlistFile::merged(
        current, {song("a1", "A"), song("a1", "B")}, true, [] { return std::string("x9"); });
    // Both imported songs clash on a1, and the maker offers only x9, which the current list
    // already holds. The merge must still end, and find ids without the maker's help. Indexes 2
    // and 3 are the appended songs, after the two current ones.
    EXPECT_NE(stuck[2].id, stuck[3].id);
    EXPECT_NE(stuck[2].id, "a1");
    EXPECT_NE(stuck[3].id, "x9");
}

TEST(SetlistFileTest, ABadFileIsRefusedWholeWithItsReasonAndTheSetlistStaysAsItWas) {
    test::TempHome home;
    PreferencesStore store;
    SetlistStorage storage(store);
    ASSERT_TRUE(storage.save(sunday()));
    const QString stored = *store.text(SetlistStorage::kKey);

    // A valid song to place before a bad one, so a refusal can be put down to the bad entry alone.
    const std::string goodSong = song("a1", "Um").toJson().dump();
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason;
    };
    // Each reason is a fragment of the message shown to the user, so the wording around it may
    // change. Songs are counted from one: the bad entry at index 1 is reported as "música 2". The
    // oversized text is well-formed and has an empty song list, so its size is the one ground for
    // refusing it.
    const std::vector<Case> cases = {
        {"empty file", "", "vazio"},
        {"blank file", " \n\t", "vazio"},
        {"not JSON", "setlist de domingo", "não é um setlist"},
        {"a plain song list", QByteArray::fromStdString("[" + goodSong + "]"), "não é um setlist"},
        {"another format", R"({"format":"other","version":1,"songs":[]})", "não é um setlist"},
        {"version as text", R"({"format":"velmora-setlist","version":"1","songs":[]})",
         "não é um setlist"},
        {"songs not a list", R"({"format":"velmora-setlist","version":1,"songs":{}})",
         "não é um setlist"},
        {"newer version", R"({"format":"velmora-setlist","version":2,"songs":[]})",
         "versão mais nova"},
        {"a bad song among good ones",
         QByteArray::fromStdString(R"({"format":"velmora-setlist","version":1,"songs":[)" +
                                   goodSong + R"(,{"id":"b","name":3,"config":{}}]})"),
         "música 2"},
        {"a song that is not an object",
         QByteArray::fromStdString(R"({"format":"velmora-setlist","version":1,"songs":[)" +
                                   goodSong + R"(,"x"]})"),
         "música 2"},
        {"oversized",
         QByteArray(R"({"format":"velmora-setlist","version":1,"songs":[],"pad":")") +
             QByteArray(SetlistFile::kMaxBytes, 'x') + QByteArray("\"}"),
         "5 MB"},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.filePath("file.velmora-setlist");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const SetlistFile::Reading reading = SetlistFile::read(path);
        EXPECT_FALSE(reading.ok());
        // Good songs read before a bad one are not handed out, so a caller cannot import half a
        // file.
        EXPECT_TRUE(reading.songs.empty());
        EXPECT_TRUE(reading.problem.contains(QString::fromUtf8(c.reason)))
            << reading.problem.toStdString();
        // Decoding the bytes directly must give the same message as reading them from disk, the
        // size limit included.
        EXPECT_EQ(SetlistFile::decode(c.bytes).problem, reading.problem);
    }
    // The raw text is compared as well as the decoded songs, so even a rewrite with equal meaning
    // would show.
    EXPECT_EQ(*store.text(SetlistStorage::kKey), stored);
    EXPECT_EQ(storage.load(), sunday());
    EXPECT_FALSE(SetlistFile::read(folder.filePath("missing.velmora-setlist")).ok());
}

}  // namespace
}  // namespace velmora
