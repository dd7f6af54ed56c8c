/*
 * Checks where the notes folder is found and how the catalogue in it is read. The folder comes
 * from the environment, is created on demand and may still be one at an older place. The loader
 * then reads notes.json and pads.json from it and accepts both or neither, using a built-in
 * catalogue otherwise. The fixture works in a temporary home, and each test writes its files
 * before it calls the loader.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "services/notes_loader.h"
#include "services/notes_path_service.h"
#include "support/session/temp_home.h"

namespace velmora {
namespace {

// Creates missing parent folders first, as QFile does not. A failed ASSERT leaves just this
// helper: the failure is recorded, but the calling test goes on.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that cannot be opened reads as empty, so a comparison with the expected content fails
// instead of stopping the test.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One complete record, one without "cifra" and "files", and one whose file list is present but
// empty; the difference between the last two matters.
constexpr const char* kValidNotes =
    R"([{"id":"G","cifra":"G","frequency":392,"files":["G.mp3"]},
        {"id":"Db","frequency":277.18},
        {"id":"X","cifra":"X!","frequency":1.5,"files":[]}])";

class NotesLoaderTest : public ::testing::Test {
  protected:
    // A null array means that the file is not written at all, which is how a missing file is set
    // up. An array that is empty but not null would still create one.
    void writeCatalogue(const QByteArray& notes, const QByteArray& pads) {
        const QString folder = getNotesDirectory();
        if (!notes.isNull()) writeFile(folder + "/notes.json", notes);
        if (!pads.isNull()) writeFile(folder + "/pads.json", pads);
    }

    // Declared before the loader, so the temporary home is set up first and removed last.
    test::TempHome home;
    NotesLoader loader;
};

TEST_F(NotesLoaderTest, FirstStartCreatesTheFolderAndUsesTheBuiltInCatalogue) {
    const QString folder = home.notesPath();
    EXPECT_FALSE(QFileInfo::exists(folder));
    // The question itself creates the folder: it did not exist one line earlier and is a directory
    // one line later. The order of these checks therefore matters.
    EXPECT_FALSE(isNotesDownloaded());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Loading succeeds even without a catalogue; usingDefaults() is what tells the two outcomes
    // apart.
    EXPECT_TRUE(loader.load());
    EXPECT_EQ(loader.notesPath(), folder);
    EXPECT_TRUE(loader.usingDefaults());
    const auto notes = loader.notes();
    ASSERT_EQ(notes.size(), 12u);
    EXPECT_EQ(notes[1], (Note{"Db", "C#", {"C#.mp3", "Db.mp3"}}));
    EXPECT_EQ(notes[11], (Note{"B", "B", {"B.mp3"}}));
    EXPECT_EQ(loader.padFolders(),
              (std::vector<std::string>{"Pad #0 Default", "Pad #1 Airy High", "Pad #2 Shimmer",
                                        "Pad #3 Foundation", "Pad #4 Valley", "Pad #5 Full"}));
}

TEST_F(NotesLoaderTest, ReadsTheLibraryWithItsDefaults) {
    writeCatalogue(kValidNotes, R"(["Warm", "Pad #9 Bright"])");
    EXPECT_TRUE(isNotesDownloaded());
    loader.load();
    EXPECT_FALSE(loader.usingDefaults());
    const auto notes = loader.notes();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0], (Note{"G", "G", {"G.mp3"}}));
    // A missing "cifra" takes the id, and a missing "files" becomes the id with ".mp3" added.
    EXPECT_EQ(notes[1], (Note{"Db", "Db", {"Db.mp3"}}));
    // A list that is given but empty stays empty; no file name is made up for it.
    EXPECT_EQ(notes[2], (Note{"X", "X!", {}}));
    EXPECT_EQ(loader.padFolders(), (std::vector<std::string>{"Warm", "Pad #9 Bright"}));
}

TEST_F(NotesLoaderTest, AnyBadCatalogueFallsBackAsAWhole) {
    // One bad field or one missing file is enough to reject both files, so a good pad list is not
    // used next to a bad note list, nor the other way round.
    const struct {
        QByteArray notes;
        QByteArray pads;
    } cases[] = {
        {kValidNotes, QByteArray()},                         // only notes.json present
        {QByteArray(), R"(["A"])"},                          // only pads.json present
        {R"([{"id":"C","files":["C.mp3"]}])", R"(["A"])"},   // no frequency
        {R"([{"id":"C","frequency":"261"}])", R"(["A"])"},   // frequency not a number
        {R"([{"cifra":"C","frequency":261}])", R"(["A"])"},  // no id
        {R"([{"id":"C","frequency":261,"cifra":3}])", R"(["A"])"},
        {R"([{"id":"C","frequency":261,"files":"C.mp3"}])", R"(["A"])"},
        {R"([{"id":"C","frequency":261,"files":[1]}])", R"(["A"])"},
        {R"(["C"])", R"(["A"])"},       // element not an object
        {R"({"id":"C"})", R"(["A"])"},  // not an array
        {kValidNotes, R"(["A", 2])"},   // pad name not a string
        {kValidNotes, R"({"pads":[]})"},
        {kValidNotes, "[\"A\""},                              // malformed
        {"[{\"id\":\"\xff\",\"frequency\":1}]", R"(["A"])"},  // not UTF-8
    };
    for (const auto& entry : cases) {
        // writeCatalogue skips a null entry, so without these removals a row with a missing file
        // would find the one left by the row before.
        QFile::remove(getNotesDirectory() + "/notes.json");
        QFile::remove(getNotesDirectory() + "/pads.json");
        writeCatalogue(entry.notes, entry.pads);
        NotesLoader fresh;
        fresh.load();
        EXPECT_TRUE(fresh.usingDefaults())
            << entry.notes.toStdString() << " / " << entry.pads.toStdString();
        // The built-in catalogue has 12 notes and 6 pads while kValidNotes has 3 notes, so a
        // half-accepted library would show up in these sizes.
        EXPECT_EQ(fresh.notes().size(), 12u);
        EXPECT_EQ(fresh.padFolders().size(), 6u);
    }
}

TEST_F(NotesLoaderTest, AnEmptyPadListIsAccepted) {
    // An empty array is valid content, unlike a missing pads.json, and does not bring back the
    // built-in pads.
    writeCatalogue(kValidNotes, "[]");
    loader.load();
    EXPECT_FALSE(loader.usingDefaults());
    EXPECT_TRUE(loader.padFolders().empty());
}

TEST_F(NotesLoaderTest, ReturnedListsAreCopies) {
    loader.load();
    auto notes = loader.notes();
    // Clearing the returned list must leave the loader's own list alone.
    notes.clear();
    EXPECT_EQ(loader.notes().size(), 12u);
}

TEST(NotesFolder, FollowsTheXdgDataFolderThenHomeThenTheApplicationDataFolder) {
    test::TempHome home;
    const QString data = home.path() + "/data";
    struct Case {
        const char* what;
        std::optional<QString> xdgDataHome;  // nullopt: unset
        std::optional<QString> homeDir;
        QString expected;  // empty: anywhere ending in /Velmora/notes
    };
    const Case cases[] = {
        {"XDG_DATA_HOME", data, home.path(), data + "/Velmora/notes"},
        {"HOME without XDG_DATA_HOME", std::nullopt, home.path(),
         home.path() + "/.local/share/Velmora/notes"},
        {"a relative XDG_DATA_HOME is ignored", QString("relative/data"), home.path(),
         home.path() + "/.local/share/Velmora/notes"},
        {"HOME empty", std::nullopt, QString(), {}},
        {"HOME unset", std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // nullopt removes the variable, while a null QString sets HOME to an empty value. The two
        // are separate rows because both must lead to the application data folder.
        c.xdgDataHome ? qputenv("XDG_DATA_HOME", c.xdgDataHome->toLocal8Bit())
                      : qunsetenv("XDG_DATA_HOME");
        c.homeDir ? qputenv("HOME", c.homeDir->toLocal8Bit()) : qunsetenv("HOME");
        // The environment is read again on every call, otherwise the later rows would still get
        // the folder of the first.
        const QString folder = getNotesDirectory();
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(folder, c.expected) << c.what;
        }
        EXPECT_TRUE(folder.endsWith("/Velmora/notes")) << c.what << ": " << folder.toStdString();
        EXPECT_FALSE(folder.contains("Library/Application Support")) << c.what;
        EXPECT_TRUE(QFileInfo(folder).isDir()) << c.what;
    }
}

// A library downloaded by an earlier version is moved once to the new place; when it cannot
// be moved, it is used where it is, whole.
TEST(NotesFolder, ALibraryAtTheOldPlaceMovesOnceOrStaysInUse) {
    for (const bool movable : {true, false}) {
        test::TempHome home;
        const QString legacy = home.path() + "/Library/Application Support/Velmora/notes";
        writeFile(legacy + "/notes.json", "[]");
        // A pad file next to the catalogue shows that subfolders move along with it.
        writeFile(legacy + "/Pad #0 Default/C.mp3", "audio");
        if (!movable) {
            ASSERT_TRUE(home.blockNotesFolder());
        }

        const QString folder = getNotesDirectory();
        EXPECT_EQ(folder, movable ? home.notesPath() : legacy) << movable;
        EXPECT_EQ(readFile(folder + "/Pad #0 Default/C.mp3"), "audio") << movable;
        // After a move the old folder is gone; without one it stays, so the library exists in one
        // place in both rounds.
        EXPECT_EQ(QFileInfo::exists(legacy), !movable) << movable;
        EXPECT_EQ(getNotesDirectory(), folder) << "the same place on every later call";
    }
}

TEST(NotesFolder, CreationFailureReachesTheCaller) {
    test::TempHome home;
    // A file where the folder should go can never become a folder.
    ASSERT_TRUE(home.blockNotesFolder());
    // There is no older library here to fall back on, so the failure comes out as an exception,
    // also from the yes-or-no question below.
    EXPECT_THROW(getNotesDirectory(), std::runtime_error);
    EXPECT_THROW(isNotesDownloaded(), std::runtime_error);
}

}  // namespace
}  // namespace velmora
