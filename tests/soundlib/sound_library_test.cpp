/*
 * Runs the make_sound_library program as a separate process and checks what it produces. The
 * QuickLibrary suite builds one small archive up front, and its tests read that archive in turn:
 * its entries against the built-in catalogue, its unpacked form through NotesLoader, its loops
 * through LibraryCheck, and its bytes against rebuilt libraries. The shared archive must stay
 * unchanged, since later tests read it again. A final test outside the suite covers command lines
 * and paths that the program must refuse.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "library_check.h"
#include "services/notes_loader.h"
#include "zip_archive_reader.h"

namespace velmora::soundlib {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kToolTimeoutMs = 120'000;
constexpr std::size_t kQuickFrames = std::size_t{1} << 17;
// Order matters: the list is compared element by element with pads.json and with the loaded
// catalogue. It has to match the pads that --quick builds.
const std::vector<std::string> kQuickPads = {"Pad #0 Default", "Pad #3 Foundation"};

struct ToolRun {
    // Stays at -1 when the tool did not start, ran out of time or crashed, so it matches none of
    // the exit codes expected here.
    int exitCode = -1;
    QString output;
};

ToolRun runTool(const QStringList& arguments) {
    QProcess tool;
    // Merges standard error into the output, so error messages can be checked and shown together
    // with normal output.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(MAKE_SOUND_LIBRARY_PATH), arguments);
    // False both when the tool could not start and when the time ran out. Returning destroys the
    // QProcess, which kills a tool that is still running; the output so far is dropped.
    if (!tool.waitForFinished(kToolTimeoutMs)) return {};
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAll())};
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string text(const std::vector<unsigned char>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// One quick library for the whole suite: building it is the slow part.
class QuickLibrary : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<QTemporaryDir>();
        // Seed 7 is repeated in the test for identical archives, so the two must change together.
        s_build = runTool({"--out", s_dir->path(), "--quick", "--seed", "7"});
        s_archive = s_dir->filePath("notes-data.zip");
    }
    // Deletes the temporary folder as soon as the suite ends instead of at program exit.
    static void TearDownTestSuite() { s_dir.reset(); }

    // A fatal failure in SetUp keeps the test body from running, so a failed build is reported
    // with the tool's output rather than as a missing archive.
    void SetUp() override { ASSERT_EQ(s_build.exitCode, 0) << s_build.output.toStdString(); }

    static std::map<std::string, ZipEntry> entriesByName() {
        std::map<std::string, ZipEntry> byName;
        for (auto& entry : ZipArchiveReader::read(s_archive.toStdString())) {
            byName[entry.name] = std::move(entry);
        }
        return byName;
    }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline ToolRun s_build;
    static inline QString s_archive;
};

TEST_F(QuickLibrary, ArchiveHoldsTheCatalogueAndOneLoopPerKeyUnderNotes) {
    const auto entries = entriesByName();
    std::set<std::string> files;
    for (const auto& [name, entry] : entries) {
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(name.rfind("notes/", 0), 0U) << name;
        if (entry.isRegularFile) files.insert(name);
    }

    // at() throws if the catalogue entry is missing, which fails the test instead of parsing an
    // empty text.
    const Json notes = Json::parse(text(entries.at("notes/notes.json").bytes));
    const Json pads = Json::parse(text(entries.at("notes/pads.json").bytes));
    EXPECT_EQ(pads, Json(kQuickPads));

    // The library must agree with the app's fallback catalogue key for key, so a song's noteId
    // finds its file whichever catalogue is in use.
    const Catalogue builtIn = NotesLoader::builtInCatalogue();
    ASSERT_EQ(notes.size(), builtIn.notes.size());
    std::set<std::string> expected = {"notes/notes.json", "notes/pads.json"};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const Json& entry = notes[i];
        const Note& note = builtIn.notes[i];
        EXPECT_EQ(entry.size(), 4U);
        EXPECT_EQ(entry["id"], note.id);
        EXPECT_EQ(entry["cifra"], note.cifra);
        EXPECT_EQ(entry["files"], Json(note.files));
        // Equal temperament from middle C, to two decimals; whole values stay integers.
        const double frequency = 440.0 * std::pow(2.0, (static_cast<double>(i) - 9.0) / 12.0);
        // For i = 0 the formula gives about 261.6256, rounded to 261.63, which must be stored as a
        // decimal. For i = 9 it gives exactly 440, which must be stored as an integer.
        const double rounded = std::round(frequency * 100.0) / 100.0;
        EXPECT_NEAR(entry["frequency"].get<double>(), rounded, 1e-9) << note.id;
        EXPECT_EQ(entry["frequency"].is_number_integer(), rounded == std::floor(rounded))
            << note.id;
        for (const auto& pad : kQuickPads)
            expected.insert("notes/" + pad + "/" + note.files.front());
    }
    // Comparing sets catches both missing and surplus files. With twelve notes and two pads that
    // is 2 + 2 * 12 = 26 names.
    EXPECT_EQ(files, expected);
}

TEST_F(QuickLibrary, UnpackedLikeADownloadTheAppReadsItAndFindsEverySound) {
    QTemporaryDir notesFolder;
    for (const auto& entry : ZipArchiveReader::read(s_archive.toStdString())) {
        if (!entry.isRegularFile) continue;
        // Drops the six characters of "notes/", so "notes/pads.json" lands as "pads.json" directly
        // in the folder that the loader is given.
        const QString target = notesFolder.filePath(QString::fromStdString(entry.name.substr(6)));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(entry.bytes.data()),
                   static_cast<qint64>(entry.bytes.size()));
    }
    const Catalogue catalogue = NotesLoader::readCatalogue(notesFolder.path());
    // Without this check a loader that fell back to the built-in catalogue would still pass the
    // comparison of notes below.
    EXPECT_FALSE(catalogue.usingDefaults);
    EXPECT_EQ(catalogue.notes, NotesLoader::builtInCatalogue().notes);
    EXPECT_EQ(catalogue.padFolders, kQuickPads);
    for (const auto& pad : catalogue.padFolders) {
        for (const auto& note : catalogue.notes) {
            EXPECT_TRUE(QFile::exists(
                notesFolder.filePath(QString::fromStdString(pad + "/" + note.files.front()))))
                << pad << " " << note.id;
        }
    }
}

TEST_F(QuickLibrary, EveryLoopIsSeamlessInTuneLevelledAndStereo) {
    const LibraryCheckResult result = LibraryCheck::run(s_archive.toStdString(), 0);
    for (const auto& problem : result.problems) ADD_FAILURE() << problem;
    // Must hold before the averages mean anything: two pads with twelve loops each give 24, and
    // the sum below divides by twelve per folder.
    ASSERT_EQ(result.loops.size(), kQuickPads.size() * 12);
    std::map<std::string, double> centroid;
    for (const auto& loop : result.loops) {
        SCOPED_TRACE(loop.entry);
        for (const auto& failure : loop.failures) ADD_FAILURE() << failure;
        EXPECT_EQ(loop.measures.frames, kQuickFrames);
        EXPECT_LT(loop.measures.stereoCorrelation, 0.9);
        // A new folder starts at zero, and adding a twelfth of each loop's centroid leaves the
        // mean once all its loops are counted.
        centroid[loop.folder] += loop.measures.centroidHz / 12.0;
    }
    // Foundation is the deep one: clearly darker than the balanced default.
    EXPECT_LT(centroid["Pad #3 Foundation"], 0.8 * centroid["Pad #0 Default"]);
    EXPECT_TRUE(result.passed());
}

TEST_F(QuickLibrary, SameSeedGivesTheSameArchiveAndAnotherSeedAnotherSound) {
    QTemporaryDir again;
    QTemporaryDir reseeded;
    // Uses --jobs 1 while the suite's build leaves that option out; the archives must still match
    // byte for byte.
    ASSERT_EQ(runTool({"--out", again.path(), "--quick", "--seed", "7", "--jobs", "1"}).exitCode,
              0);
    ASSERT_EQ(runTool({"--out", reseeded.path(), "--quick", "--seed", "8"}).exitCode, 0);
    EXPECT_EQ(readAll(again.filePath("notes-data.zip")), readAll(s_archive));
    const QString loop = "notes/Pad #0 Default/C.mp3";
    // Compares the loop files that the tool leaves unpacked beside the archive. The seed must
    // change the sound, while the catalogue checked next must not depend on it.
    EXPECT_NE(readAll(reseeded.filePath(loop)), readAll(s_dir->filePath(loop)));
    EXPECT_EQ(readAll(reseeded.filePath("notes/notes.json")),
              readAll(s_dir->filePath("notes/notes.json")));
}

TEST(MakeSoundLibrary, RejectsBadInvocationsWithoutWritingAnything) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        QStringList arguments;
        int exitCode;
    };
    // Code 2 stands for a command line that cannot be accepted, code 1 for a valid one whose work
    // fails. "file/below" cannot be created because "file" is a regular file, and missing.zip does
    // not exist.
    const Case cases[] = {
        {{}, 2},
        {{"--quick"}, 2},
        {{"--out", dir.path(), "--seed", "x"}, 2},
        {{"--out", dir.path(), "--bogus"}, 2},
        {{"--out", dir.filePath("file/below")}, 1},
        {{"--check", dir.filePath("missing.zip")}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("make_sound_library") || run.output.contains("PROBLEM"))
            << run.output.toStdString();
    }
    // This folder was a valid --out target in two of the refused calls, so an archive here would
    // mean that work began before the arguments were checked.
    EXPECT_FALSE(QFile::exists(dir.filePath("notes-data.zip")));
}

}  // namespace
}  // namespace velmora::soundlib
