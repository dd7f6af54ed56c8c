#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "services/notes_loader.h"
#include "services/notes_path_service.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

constexpr const char* kValidNotes =
    R"([{"id":"G","cifra":"G","frequency":392,"files":["G.mp3"]},
        {"id":"Db","frequency":277.18},
        {"id":"X","cifra":"X!","frequency":1.5,"files":[]}])";

class NotesLoaderTest : public ::testing::Test {
protected:
    void writeCatalogue(const QByteArray& notes, const QByteArray& pads) {
        const QString folder = getNotesDirectory();
        if (!notes.isNull()) writeFile(folder + "/notes.json", notes);
        if (!pads.isNull()) writeFile(folder + "/pads.json", pads);
    }

    test::TempHome home;
    NotesLoader loader;
};

TEST_F(NotesLoaderTest, FirstStartCreatesTheFolderAndUsesTheBuiltInCatalogue) {
    const QString folder = home.notesPath();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(isNotesDownloaded());
    EXPECT_TRUE(QFileInfo(folder).isDir());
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
    EXPECT_EQ(notes[1], (Note{"Db", "Db", {"Db.mp3"}}));
    EXPECT_EQ(notes[2], (Note{"X", "X!", {}}));
    EXPECT_EQ(loader.padFolders(), (std::vector<std::string>{"Warm", "Pad #9 Bright"}));
}

TEST_F(NotesLoaderTest, AnyBadCatalogueFallsBackAsAWhole) {
    const struct {
        QByteArray notes;
        QByteArray pads;
    } cases[] = {
        {kValidNotes, QByteArray()},                            // only notes.json present
        {QByteArray(), R"(["A"])"},                             // only pads.json present
        {R"([{"id":"C","files":["C.mp3"]}])", R"(["A"])"},      // no frequency
        {R"([{"id":"C","frequency":"261"}])", R"(["A"])"},      // frequency not a number
        {R"([{"cifra":"C","frequency":261}])", R"(["A"])"},     // no id
        {R"([{"id":"C","frequency":261,"cifra":3}])", R"(["A"])"},
        {R"([{"id":"C","frequency":261,"files":"C.mp3"}])", R"(["A"])"},
        {R"([{"id":"C","frequency":261,"files":[1]}])", R"(["A"])"},
        {R"(["C"])", R"(["A"])"},                               // element not an object
        {R"({"id":"C"})", R"(["A"])"},                          // not an array
        {kValidNotes, R"(["A", 2])"},                           // pad name not a string
        {kValidNotes, R"({"pads":[]})"},
        {kValidNotes, "[\"A\""},                                // malformed
        {"[{\"id\":\"\xff\",\"frequency\":1}]", R"(["A"])"},    // not UTF-8
    };
    for (const auto& entry : cases) {
        QFile::remove(getNotesDirectory() + "/notes.json");
        QFile::remove(getNotesDirectory() + "/pads.json");
        writeCatalogue(entry.notes, entry.pads);
        NotesLoader fresh;
        fresh.load();
        EXPECT_TRUE(fresh.usingDefaults()) << entry.notes.toStdString() << " / "
                                           << entry.pads.toStdString();
        EXPECT_EQ(fresh.notes().size(), 12u);
        EXPECT_EQ(fresh.padFolders().size(), 6u);
    }
}

TEST_F(NotesLoaderTest, AnEmptyPadListIsAccepted) {
    writeCatalogue(kValidNotes, "[]");
    loader.load();
    EXPECT_FALSE(loader.usingDefaults());
    EXPECT_TRUE(loader.padFolders().empty());
}

TEST_F(NotesLoaderTest, ReturnedListsAreCopies) {
    loader.load();
    auto notes = loader.notes();
    notes.clear();
    EXPECT_EQ(loader.notes().size(), 12u);
}

TEST(NotesFolder, FallsBackToTheApplicationSupportFolderWhenHomeIsEmptyOrUnset) {
    test::TempHome home;
    const QByteArray saved = qgetenv("HOME");
    for (const bool unset : {false, true}) {
        if (unset) {
            qunsetenv("HOME");
        } else {
            qputenv("HOME", "");
        }
        const QString folder = getNotesDirectory();
        EXPECT_TRUE(folder.endsWith("/Velmora/notes")) << folder.toStdString();
        EXPECT_FALSE(folder.contains("Library/Application Support")) << folder.toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
    qputenv("HOME", saved);
}

TEST(NotesFolder, CreationFailureReachesTheCaller) {
    test::TempHome home;
    // A file where the folder should go can never become a folder.
    writeFile(home.path() + "/Library", "not a folder");
    EXPECT_THROW(getNotesDirectory(), std::runtime_error);
    EXPECT_THROW(isNotesDownloaded(), std::runtime_error);
}

}  // namespace
}  // namespace velmora
