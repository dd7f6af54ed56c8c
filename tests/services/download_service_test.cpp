/*
 * Runs DownloadService::downloadAndExtract end to end, against a test HTTPS server or an archive
 * on disk, and checks the progress reports, the final outcome and what is left in the notes and
 * temporary folders. A test builds a zip with makeZip, serves or installs it, makes Settings for
 * its address and usually calls run(), which spins the event loop until the completion handler has
 * stored an outcome. Tables drive the success, failure and damaged-archive cases. Two tests
 * destroy the service while it is still working and check that its handlers stay quiet afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <ostream>

#include "services/download_service.h"
#include "services/local_file_reply.h"
#include "services/notes_loader.h"
#include "services/notes_path_service.h"
#include "support/session/https_library_server.h"
#include "support/session/temp_home.h"
#include "support/session/zip_builder.h"

namespace velmora {

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// DownloadProgress, outside the anonymous one below. Failed comparisons then print text such as
// {1/1 done} for a finished run.
void PrintTo(const DownloadProgress& progress, std::ostream* out) {
    *out << "{" << progress.received << "/" << progress.total << (progress.done ? " done" : "")
         << (progress.error ? " error: " + progress.error->logText().toStdString() : "") << "}";
}

namespace {

using test::HttpsLibraryServer;
using test::makeZip;
using test::ZipEntry;
using Cause = DownloadFailure::Cause;
using namespace std::string_literals;

// An upper limit, not a pause: qWaitFor returns as soon as its condition holds, so only a run that
// hangs takes this long.
constexpr int kRunTimeoutMs = 30'000;
constexpr qsizetype kSoundBytes = 96 * 1024;

// The same size and seed give the same bytes, so a test can call this again for the expected
// content instead of keeping a copy. The array may start uninitialized because the loop writes
// each byte, with values from 0 to 255.
QByteArray noise(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes) byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

// A file that cannot be opened gives a marker text instead of an empty array. Otherwise a missing
// file would pass for an empty one, as in the check of empty.mp3.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A small library in the usual layout; the sound is noise so the zip barely compresses and
// its body arrives in several pieces.
QByteArray smallLibrary() {
    return makeZip({
        {"notes/", {}, ZipEntry::Kind::Folder},
        {"notes/notes.json", R"([{"id":"C","frequency":261.63}])"},
        {"notes/pads.json", R"(["Pad #0 Default"])"},
        {"notes/Pad #0 Default/", {}, ZipEntry::Kind::Folder},
        {"notes/Pad #0 Default/C.mp3", noise(kSoundBytes, 1)},
    });
}

// What the two handlers of one run collected. The outer optional of outcome tells whether the
// completion handler was called, the inner one whether it was given a failure.
struct RunResult {
    std::vector<DownloadProgress> reports;
    std::optional<std::optional<DownloadFailure>> outcome;  // set once the run completed

    // Gives nullopt for a success and also for a run that never completed. The second case does
    // not pass unseen, since run() has by then recorded a test failure for the timeout.
    std::optional<DownloadFailure> failure() const { return outcome ? *outcome : std::nullopt; }
};

// A valid catalogue for archives whose test is about some other entry. In an empty notes folder an
// archive without these two files is refused for that reason alone, as the NoCatalogue row shows.
const QByteArray kCatalogueNotes = R"([{"id":"C","frequency":261.63}])";
const QByteArray kCataloguePads = R"(["Pad #0 Default"])";

class DownloadServiceTest : public ::testing::Test {
  protected:
    DownloadService::Settings settingsFor(const HttpsLibraryServer& server) const {
        DownloadService::Settings settings;
        settings.url = server.libraryUrl();
        // The client has to be given this certificate to accept the test server; the
        // UntrustedCertificate row swaps just this value and expects a refusal.
        settings.extraCaPem = HttpsLibraryServer::certificatePem();
        settings.tempFolder = m_temp.path();
        return settings;
    }

    // Starts one download and keeps the event loop turning until an outcome is stored or the time
    // limit passes. The client is declared before the service, so it is destroyed after the
    // service that holds on to it.
    static RunResult run(const DownloadService::Settings& settings) {
        QNetworkAccessManager client;
        DownloadService service(client, settings);
        RunResult result;
        service.downloadAndExtract(
            [&result](const DownloadProgress& progress) { result.reports.push_back(progress); },
            [&result](const std::optional<DownloadFailure>& failure) { result.outcome = failure; });
        // Everything after the opening report has to come from the event loop, not from inside the
        // call. This also holds for an address that is refused at once: its failing report, the
        // second one, must arrive later.
        EXPECT_EQ(result.reports.size(), 1u) << "only 0/0 is reported before the event loop runs";
        EXPECT_TRUE(
            QTest::qWaitFor([&result] { return result.outcome.has_value(); }, kRunTimeoutMs))
            << "the run never completed";
        return result;
    }

    RunResult runAgainst(const HttpsLibraryServer& server) { return run(settingsFor(server)); }

    QString notes(const QString& name = {}) const {
        return name.isEmpty() ? m_home.notesPath() : m_home.notesPath() + "/" + name;
    }
    QString tempZip() const { return m_temp.path() + "/notes-data.zip"; }
    // Everything below the notes folder (which may not exist yet).
    QStringList notesContent() const {
        QStringList names;
        QDir folder(notes());
        if (!folder.exists()) return names;
        // Lists direct children by name, so a sound inside a pad folder shows up only as that
        // folder. Hidden and System bring in dot files and broken links, which the default filter
        // could leave out of a check for leftovers.
        for (const QFileInfo& info : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                          QDir::Hidden | QDir::System)) {
            names << info.fileName();
        }
        return names;
    }

    // GoogleTest builds a new fixture for each test, so tests do not see each other's files.
    // Several runs inside one test do share these folders, which the test that downloads twice
    // depends on.
    test::TempHome m_home;
    QTemporaryDir m_temp;
};

// A macro because a fatal assertion returns only from the function it stands in. Inside a helper
// function the test itself would carry on without a server.
#define ASSERT_SERVER_UP(server) \
    ASSERT_TRUE((server).startError().isEmpty()) << (server).startError().toStdString()

// Expects an opening 0/0, then pieces with a rising byte count, then 1/1 with done set. A zip of
// 1000 bytes in two pieces could give 0/0, 400/1000, 1000/1000 and 1/1 done. An expectedTotal of
// -1 stands for an unknown length.
void expectSuccessReports(const std::vector<DownloadProgress>& reports, qint64 zipSize,
                          qint64 expectedTotal) {
    // Three is the least a success can give: the opening report, one piece and the closing one.
    // Being fatal, it also guards front() and back() against an empty list.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), (DownloadProgress{0, 0, false, std::nullopt}));
    EXPECT_EQ(reports.back(), (DownloadProgress{1, 1, true, std::nullopt}));
    qint64 previous = 0;
    // Leaves out the first and last report, which have a form of their own. With four reports, i
    // takes the values 1 and 2.
    for (std::size_t i = 1; i + 1 < reports.size(); ++i) {
        const DownloadProgress& piece = reports[i];
        EXPECT_FALSE(piece.done);
        EXPECT_FALSE(piece.error);
        EXPECT_EQ(piece.total, expectedTotal);
        // Strictly greater, so a report that adds no bytes fails, and so does a first piece of
        // zero bytes.
        EXPECT_GT(piece.received, previous) << "report " << i;
        previous = piece.received;
    }
    EXPECT_EQ(previous, zipSize) << "the last piece report counts the whole zip file";
}

struct SuccessCase {
    const char* name;
    QStringList serverOptions;
    // When false, the piece reports must carry a total of -1. The gzip row is among these:
    // received counts the bytes of the zip itself, which the length of an encoded body would not
    // match.
    bool lengthKnown;
};

class DownloadSuccessTest : public DownloadServiceTest,
                            public ::testing::WithParamInterface<SuccessCase> {};

TEST_P(DownloadSuccessTest, UnpacksTheLibraryAndReportsEveryPiece) {
    HttpsLibraryServer server(GetParam().serverOptions);
    ASSERT_SERVER_UP(server);
    const QByteArray zip = smallLibrary();
    server.setLibrary(zip);

    const RunResult result = runAgainst(server);

    ASSERT_EQ(result.failure(), std::nullopt);
    expectSuccessReports(result.reports, zip.size(), GetParam().lengthKnown ? zip.size() : -1);
    EXPECT_EQ(readFile(notes("pads.json")), R"(["Pad #0 Default"])");
    EXPECT_EQ(readFile(notes("Pad #0 Default/C.mp3")), noise(kSoundBytes, 1));
    EXPECT_FALSE(QFileInfo::exists(tempZip())) << "the zip file is deleted at the end";
}

INSTANTIATE_TEST_SUITE_P(Servers, DownloadSuccessTest,
                         ::testing::Values(SuccessCase{"WithLength", {}, true},
                                           SuccessCase{"WithoutLength", {"--no-length"}, false},
                                           SuccessCase{"GzipEncoded", {"--gzip"}, false}),
                         [](const ::testing::TestParamInfo<SuccessCase>& param) {
                             // Becomes the last part of the test's name, so a case name may hold
                             // only letters, digits and underscores and must not occur twice in
                             // the table.
                             return std::string(param.param.name);
                         });

// The zip is a little over 96 KiB, which makes 24 full pieces of 4096 bytes. The last check asks
// for half of them plus the opening and closing report, 14 in all, which leaves room for pieces
// that are read together.
TEST_F(DownloadServiceTest, SlowServerReportsEachPieceAsItArrives) {
    HttpsLibraryServer server({"--chunk-size", "4096", "--delay", "0.02"});
    ASSERT_SERVER_UP(server);
    const QByteArray zip = smallLibrary();
    server.setLibrary(zip);

    const RunResult result = runAgainst(server);

    ASSERT_EQ(result.failure(), std::nullopt);
    expectSuccessReports(result.reports, zip.size(), zip.size());
    // 4 KiB pieces a pause apart cannot all be merged into a few reads.
    EXPECT_GE(result.reports.size(), 2u + static_cast<std::size_t>(zip.size() / 4096 / 2));
}

struct FailureCase {
    const char* name;
    QStringList serverOptions;
    // What the test changes in the client's settings, while serverOptions change how the server
    // behaves. The Stalled row needs both: a server that stalls and a client that gives up
    // quickly.
    enum class Twist {
        None,
        UntrustedCertificate,
        RefusedConnection,
        ShortStallTimeout,
        UnresolvableHost,
        MissingLocalArchive,
    } twist;
    Cause cause;
    const char* detailFragment;  // in the technical account, for the log
};

class DownloadFailureTest : public DownloadServiceTest,
                            public ::testing::WithParamInterface<FailureCase> {};

// A failed download has to be told in two places with equal content: in the last progress report
// and in the argument of the completion handler. Neither the notes folder nor the temporary folder
// may keep anything of it.
TEST_P(DownloadFailureTest, ReportsOnceThenFailsWithTheSameDescription) {
    const FailureCase& failureCase = GetParam();
    HttpsLibraryServer server(failureCase.serverOptions);
    ASSERT_SERVER_UP(server);
    server.setLibrary(smallLibrary());
    DownloadService::Settings settings = settingsFor(server);
    switch (failureCase.twist) {
        case FailureCase::Twist::None:
            break;
        case FailureCase::Twist::UntrustedCertificate:
            settings.extraCaPem = HttpsLibraryServer::otherCertificatePem();
            break;
        case FailureCase::Twist::RefusedConnection:
            // The host stays as it was, so only the connection can fail, not the name lookup.
            settings.url.setPort(HttpsLibraryServer::closedPort());
            break;
        case FailureCase::Twist::ShortStallTimeout:
            // Half a second instead of the default, so that the stall is noticed well inside the
            // 30 seconds that run() waits.
            settings.stallTimeoutMs = 500;
            break;
        case FailureCase::Twist::UnresolvableHost:
            // The .invalid top-level domain is reserved for names that must not resolve, so the
            // lookup fails without depending on a real host.
            settings.url.setHost(QStringLiteral("velmora.invalid"));
            break;
        case FailureCase::Twist::MissingLocalArchive:
            // The folder named absent is never created. This row sends a file address through the
            // same checks as the network failures, so both kinds must report in the same way.
            settings.url = QUrl::fromLocalFile(m_temp.path() + "/absent/notes-data.zip");
            break;
    }
    // A stale file of the same name is replaced, not appended to or kept.
    QFile stale(tempZip());
    // Written before the run so that the final check for a leftover zip means something in rows
    // where no byte arrives, such as HostNotFound: the old file has to be gone there too.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();

    const RunResult result = run(settings);

    ASSERT_TRUE(result.failure());
    const DownloadFailure failure = *result.failure();
    // Compared by name so that a mismatch prints readable causes.
    EXPECT_EQ(DownloadFailure::causeName(failure.cause),
              DownloadFailure::causeName(failureCase.cause))
        << failure.logText().toStdString();
    EXPECT_TRUE(
        failure.detail.contains(QString::fromUtf8(failureCase.detailFragment), Qt::CaseInsensitive))
        << failure.logText().toStdString();
    // A failure needs at least the opening and the failing report; pieces may come between them
    // when the transfer breaks off halfway.
    ASSERT_GE(result.reports.size(), 2u);
    EXPECT_EQ(result.reports.front(), (DownloadProgress{0, 0, false, std::nullopt}));
    // Ends in 0/0 with done set, where a success ends in 1/1. The failure inside must equal the
    // one the completion handler received.
    EXPECT_EQ(result.reports.back(), (DownloadProgress{0, 0, true, failure}));
    // The pieces that arrived before the break must look like ordinary ones, so that the failure
    // shows up in the last report only.
    for (std::size_t i = 1; i + 1 < result.reports.size(); ++i) {
        EXPECT_FALSE(result.reports[i].done || result.reports[i].error) << "report " << i;
    }
    EXPECT_TRUE(notesContent().isEmpty()) << notesContent().join(", ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(tempZip()));
}

INSTANTIATE_TEST_SUITE_P(Failures, DownloadFailureTest,
                         ::testing::Values(FailureCase{"NotFound",
                                                       {"--status", "404"},
                                                       FailureCase::Twist::None,
                                                       Cause::addressRejected,
                                                       "HTTP 404"},
                                           FailureCase{"ServerError",
                                                       {"--status", "503"},
                                                       FailureCase::Twist::None,
                                                       Cause::serverFault,
                                                       "HTTP 503"},
                                           FailureCase{"UntrustedCertificate",
                                                       {},
                                                       FailureCase::Twist::UntrustedCertificate,
                                                       Cause::certificateRefused,
                                                       "SSL"},
                                           FailureCase{"ConnectionRefused",
                                                       {},
                                                       FailureCase::Twist::RefusedConnection,
                                                       Cause::serverUnreachable,
                                                       "refused"},
                                           FailureCase{"HostNotFound",
                                                       {},
                                                       FailureCase::Twist::UnresolvableHost,
                                                       Cause::noNetwork,
                                                       "velmora.invalid"},
                                           FailureCase{"MissingLocalArchive",
                                                       {},
                                                       FailureCase::Twist::MissingLocalArchive,
                                                       Cause::localArchiveMissing,
                                                       "absent/notes-data.zip"},
                                           FailureCase{"BodyCutHalfWay",
                                                       {"--cut"},
                                                       FailureCase::Twist::None,
                                                       Cause::interrupted,
                                                       "127.0.0.1"},
                                           FailureCase{"Stalled",
                                                       {"--stall"},
                                                       FailureCase::Twist::ShortStallTimeout,
                                                       Cause::interrupted,
                                                       "nothing received"}),
                         [](const ::testing::TestParamInfo<FailureCase>& param) {
                             return std::string(param.param.name);
                         });

struct DamagedCase {
    const char* name;
    QStringList serverOptions;
    // Because an empty body is replaced by the small library, this table cannot serve a body of
    // zero bytes.
    QByteArray body;  // empty: the small library
    const char* detailFragment;
};

class DamagedArchiveTest : public DownloadServiceTest,
                           public ::testing::WithParamInterface<DamagedCase> {};

// Here the transfer itself goes through and the fault is found in the archive. So, unlike in
// DownloadFailureTest, the last report is an ordinary piece without done or error, and only the
// completion handler learns of the failure.
TEST_P(DamagedArchiveTest, FailsWithoutAFailureReportAndWritesNothing) {
    HttpsLibraryServer server(GetParam().serverOptions);
    ASSERT_SERVER_UP(server);
    server.setLibrary(GetParam().body.isEmpty() ? smallLibrary() : GetParam().body);

    const RunResult result = runAgainst(server);

    ASSERT_TRUE(result.failure());
    EXPECT_EQ(result.failure()->cause, Cause::damagedArchive)
        << result.failure()->logText().toStdString();
    EXPECT_TRUE(result.failure()->detail.contains(QString::fromUtf8(GetParam().detailFragment)))
        << result.failure()->logText().toStdString();
    // Failures after the download reach only the caller.
    ASSERT_GE(result.reports.size(), 2u);
    EXPECT_FALSE(result.reports.back().done);
    EXPECT_FALSE(result.reports.back().error);
    EXPECT_TRUE(notesContent().isEmpty()) << notesContent().join(", ").toStdString();
    // The place where notes/../x would land if its name were followed literally: beside the notes
    // folder. The next line looks for the absolute entry at the root of the file system. Both
    // checks run for each row, whichever archive was served.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(notes()).path() + "/x"));
    EXPECT_FALSE(QFileInfo::exists("/velmora-download-test-absolute"));
}

// The two rows with an escaping name put a valid catalogue in front of it. A reader that wrote
// entries as it met them would already have left notes.json behind on reaching the bad name, and
// the check for an empty notes folder would catch that.
INSTANTIATE_TEST_SUITE_P(
    Archives, DamagedArchiveTest,
    ::testing::Values(
        DamagedCase{"NotAZip", {}, "<html>this is not a zip</html>", "not a zip"},
        // Without a length the client cannot tell a cut body from a whole one; the reader can.
        DamagedCase{"CutWithoutLength", {"--cut", "--no-length"}, {}, ""},
        // An entry named to climb out refuses the whole archive, not just itself.
        DamagedCase{"ClimbingEntry",
                    {},
                    makeZip({{"notes/notes.json", kCatalogueNotes},
                             {"notes/pads.json", kCataloguePads},
                             {"notes/../x", "escaped"}}),
                    "notes/../x"},
        DamagedCase{"AbsoluteEntry",
                    {},
                    makeZip({{"notes/notes.json", kCatalogueNotes},
                             {"notes/pads.json", kCataloguePads},
                             {"/velmora-download-test-absolute", "escaped"}}),
                    "/velmora-download-test-absolute"},
        DamagedCase{"NoCatalogue",
                    {},
                    makeZip({{"notes/Pad #0 Default/C.mp3", "c"}}),
                    "notes.json missing, pads.json missing"},
        DamagedCase{
            "UnreadableCatalogue",
            {},
            makeZip({{"notes/notes.json", "[{\"id\":"}, {"notes/pads.json", kCataloguePads}}),
            "notes.json from the archive"}),
    [](const ::testing::TestParamInfo<DamagedCase>& param) {
        return std::string(param.param.name);
    });

// A leading notes/ is dropped and other names are kept below the notes folder. So readme.txt lands
// directly in it, and notesX/a keeps its folder, because the prefix counts only together with its
// slash.
TEST_F(DownloadServiceTest, EntriesLandByTheirNameRules) {
    HttpsLibraryServer server;
    ASSERT_SERVER_UP(server);
    server.setLibrary(makeZip({
        {"notes/", {}, ZipEntry::Kind::Folder},
        {"notes/notes.json", kCatalogueNotes},
        {"notes/pads.json", "[]"},
        {"notes/Pad #0 Default/", {}, ZipEntry::Kind::Folder},
        {"notes/Pad #1 Airy High/", {}, ZipEntry::Kind::Folder},
        {"notes/Pad #0 Default/C.mp3", "c"},
        {"notes/empty.mp3", {}},
        {"readme.txt", "read me"},
        {"notesX/a", "a"},
        {"notes/link", "/etc/hostname", ZipEntry::Kind::Symlink},
        {"notes/relative-link", "../x", ZipEntry::Kind::Symlink},
    }));

    const RunResult result = runAgainst(server);

    ASSERT_EQ(result.failure(), std::nullopt);
    EXPECT_EQ(readFile(notes("pads.json")), "[]");
    EXPECT_EQ(readFile(notes("Pad #0 Default/C.mp3")), "c");
    EXPECT_EQ(readFile(notes("empty.mp3")), "");
    EXPECT_EQ(readFile(notes("readme.txt")), "read me");
    EXPECT_EQ(readFile(notes("notesX/a")), "a");
    QStringList found = notesContent();
    // The sort is case-sensitive, which puts Pad #0 Default before empty.mp3. Pad #1 Airy High
    // must be absent, as it has a folder entry but no file, while Pad #0 Default exists because of
    // its C.mp3.
    found.sort();
    EXPECT_EQ(found.join(", ").toStdString(),
              "Pad #0 Default, empty.mp3, notes.json, notesX, pads.json, readme.txt")
        << "folder entries and links write nothing, and nothing of the unpacking is left";
}

TEST_F(DownloadServiceTest, ALinkAlreadyInTheNotesFolderDoesNotLeadWritesOutside) {
    QTemporaryDir outside;
    // The folder has to exist before the download here, since the links are placed inside it.
    ASSERT_TRUE(QDir().mkpath(notes()));
    ASSERT_TRUE(QFile::link(outside.path(), notes("escape")));
    // The target does not exist, so a write that followed this link would create target.mp3 in the
    // outside folder, and the check that this folder is empty would fail.
    ASSERT_TRUE(QFile::link(outside.path() + "/target.mp3", notes("linked.mp3")));
    HttpsLibraryServer server;
    ASSERT_SERVER_UP(server);
    server.setLibrary(makeZip({
        {"notes/notes.json", kCatalogueNotes},
        {"notes/pads.json", kCataloguePads},
        {"notes/escape/owned.mp3", "owned"},
        {"notes/escape/deeper/owned.mp3", "owned"},
        {"notes/linked.mp3", "owned"},
        {"notes/kept.mp3", "kept"},
    }));

    const RunResult result = runAgainst(server);

    // Links in the way do not make the run fail. The entries behind them are not written outside,
    // and kept.mp3, which follows them in the zip, still has to arrive.
    ASSERT_EQ(result.failure(), std::nullopt);
    EXPECT_TRUE(QDir(outside.path()).isEmpty()) << "nothing is written through a link";
    EXPECT_EQ(readFile(notes("kept.mp3")), "kept");
}

TEST_F(DownloadServiceTest, RunningTwiceOverwritesWhatTheZipHoldsAndKeepsExtraFiles) {
    HttpsLibraryServer server;
    ASSERT_SERVER_UP(server);
    server.setLibrary(makeZip({{"notes/notes.json", kCatalogueNotes},
                               {"notes/pads.json", R"(["old"])"},
                               {"notes/a/C.mp3", "old sound"}}));
    ASSERT_EQ(runAgainst(server).failure(), std::nullopt);
    // In neither archive, so it plays the part of a file that was added by hand. It sits in folder
    // a, which the second zip also writes to, so replacing that folder as a whole would lose it.
    QFile extra(notes("a/extra.mp3"));
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.write("mine");
    extra.close();

    // No notes.json this time: the one already in place makes the catalogue whole.
    server.setLibrary(makeZip({{"notes/pads.json", R"(["new"])"}, {"notes/a/C.mp3", "new"}}));
    ASSERT_EQ(runAgainst(server).failure(), std::nullopt);

    EXPECT_EQ(readFile(notes("pads.json")), R"(["new"])");
    EXPECT_EQ(readFile(notes("a/C.mp3")), "new") << "a longer old file leaves no tail";
    EXPECT_EQ(readFile(notes("a/extra.mp3")), "mine");
}

TEST_F(DownloadServiceTest, DestroyingTheServiceMidDownloadCallsNoHandler) {
    // At 1024 bytes a piece the 96 KiB sound makes at least 96 pieces with pauses between them, so
    // the third report comes long before the end.
    HttpsLibraryServer server({"--chunk-size", "1024", "--delay", "0.02"});
    ASSERT_SERVER_UP(server);
    server.setLibrary(smallLibrary());
    QNetworkAccessManager client;
    // Both variables live outside the inner block, because a late handler would write to them
    // after the service is gone.
    int reports = 0;
    bool completed = false;
    {
        // Leaving this block destroys the service in mid-transfer while the client lives on, so
        // the running request has to be dropped by the service itself.
        DownloadService service(client, settingsFor(server));
        service.downloadAndExtract(
            [&reports](const DownloadProgress&) { ++reports; },
            [&completed](const std::optional<DownloadFailure>&) { completed = true; });
        ASSERT_TRUE(QTest::qWaitFor([&reports] { return reports >= 3; }, kRunTimeoutMs));
    }
    const int reportsAtClose = reports;
    // Keeps the event loop running for a while, so that a handler that was still connected would
    // have the chance to be called and change the counters.
    QTest::qWait(300);

    EXPECT_EQ(reports, reportsAtClose);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(QFileInfo::exists(tempZip())) << "the partial zip file is removed";
    EXPECT_TRUE(notesContent().isEmpty());
}

// ---- the archive a package installs, at a file:// address -------------------------------------

class LocalArchiveTest : public DownloadServiceTest {
  protected:
    // `zip` written where a package would install it; returns its path.
    QString installArchive(const QByteArray& zip) {
        const QString path = m_installed.filePath("notes-data.zip");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(zip), zip.size());
        return path;
    }

    // Hides the overload for HttpsLibraryServer in the base class, so tests on this fixture pass a
    // QUrl. No extra certificate is set, as no address used with it leads to a TLS server.
    DownloadService::Settings settingsFor(const QUrl& url) const {
        DownloadService::Settings settings;
        settings.url = url;
        settings.tempFolder = m_temp.path();
        return settings;
    }

    // Kept apart from m_temp because both folders hold a notes-data.zip: the service deletes its
    // own copy there, while the installed archive has to stay.
    QTemporaryDir m_installed;
};

// Large enough to arrive in several pieces; noise, so the zip file does not shrink below that.
constexpr qsizetype kLocalSoundBytes = 5 * LocalFileReply::kPieceBytes / 2;

class LocalArchiveUrlTest : public LocalArchiveTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(LocalArchiveUrlTest, ArrivesInPiecesUnpacksAndPassesTheCatalogueCheck) {
    const QByteArray zip = makeZip({
        {"notes/notes.json", R"([{"id":"C","frequency":261.63},{"id":"Db","cifra":"C#",)"
                             R"("frequency":277.18,"files":["C#.mp3"]}])"},
        {"notes/pads.json", R"(["Pad #0 Default"])"},
        {"notes/Pad #0 Default/C.mp3", noise(kLocalSoundBytes, 2)},
        {"notes/Pad #0 Default/C#.mp3", noise(kLocalSoundBytes, 3)},
    });
    const QString archive = installArchive(zip);
    // The archive path begins with a slash, so the prefix ends where the host part ends. The first
    // form leaves the host empty and the second names localhost; both must lead to the same file.
    const QUrl url(QString::fromLatin1(GetParam()) + archive);

    const RunResult result = run(settingsFor(url));

    ASSERT_EQ(result.failure(), std::nullopt);
    expectSuccessReports(result.reports, zip.size(), zip.size());
    // Two sounds of two and a half pieces each make a zip of a little over five pieces, so with
    // the opening and closing report at least seven are expected.
    EXPECT_GE(result.reports.size(),
              2 + static_cast<std::size_t>(zip.size() / LocalFileReply::kPieceBytes))
        << "one report per piece read";
    EXPECT_EQ(readFile(notes("Pad #0 Default/C#.mp3")), noise(kLocalSoundBytes, 3));
    EXPECT_TRUE(isNotesDownloaded());
    const Catalogue catalogue = NotesLoader::readCatalogue(notes());
    // Without this check the notes compared below could be the defaults instead of what was read
    // from the unpacked files.
    EXPECT_FALSE(catalogue.usingDefaults);
    ASSERT_EQ(catalogue.notes.size(), 2u);
    // The second entry spells out its own label and file name, so both have to come through from
    // the JSON unchanged.
    EXPECT_EQ(catalogue.notes[1], (Note{"Db", "C#", {"C#.mp3"}}));
    EXPECT_EQ(catalogue.padFolders, std::vector<std::string>{"Pad #0 Default"});
    EXPECT_FALSE(QFileInfo::exists(tempZip())) << "the copy in the temporary folder is deleted";
    EXPECT_EQ(readFile(archive), zip) << "the installed archive itself stays as it was";
}

INSTANTIATE_TEST_SUITE_P(Forms, LocalArchiveUrlTest,
                         ::testing::Values("file://", "file://localhost"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             // Named by index because the parameter holds colons and slashes,
                             // which GoogleTest does not allow in test names. A third form would
                             // need a name of its own here, or it would share Localhost.
                             return param.index == 0 ? "NoHost"s : "Localhost"s;
                         });

TEST_F(LocalArchiveTest, AnArchiveThatIsNotThereFailsAsADownloadWithItsCause) {
    struct Case {
        const char* name;
        QString path;
        const char* cause;
    };
    // This path exists and ends in .zip, so a check for existence alone would let it through. The
    // expected word, pasta, is Portuguese for folder.
    ASSERT_TRUE(QDir().mkpath(m_installed.filePath("folder.zip")));
    for (const Case& archive :
         {Case{"missing", m_installed.filePath("notes-data.zip"), "No such file"},
          Case{"a folder", m_installed.filePath("folder.zip"), "pasta"}}) {
        SCOPED_TRACE(archive.name);
        const RunResult result = run(settingsFor(QUrl::fromLocalFile(archive.path)));

        ASSERT_TRUE(result.failure());
        const DownloadFailure failure = *result.failure();
        EXPECT_EQ(failure.cause, Cause::localArchiveMissing);
        EXPECT_TRUE(failure.detail.contains(archive.path) && failure.detail.contains(archive.cause))
            << failure.detail.toStdString();
        // Exactly the opening and the failing report: no piece may be reported when nothing could
        // be read.
        ASSERT_EQ(result.reports.size(), 2u);
        EXPECT_EQ(result.reports.back(), (DownloadProgress{0, 0, true, failure}));
        EXPECT_TRUE(notesContent().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(tempZip()));
    }
}

TEST_F(LocalArchiveTest, EveryOtherKindOfAddressIsRefusedWithoutAnyRequest) {
    // Only listens and never answers. The http and ftp rows use its port, so an attempt to connect
    // would show up here as a pending connection.
    QTcpServer plainServer;
    ASSERT_TRUE(plainServer.listen(QHostAddress::LocalHost));
    const QString port = QString::number(plainServer.serverPort());
    // A real archive, so the row with a foreign host is refused for its host and not because the
    // file is missing.
    const QString archive = installArchive(smallLibrary());
    const QStringList addresses{"http://127.0.0.1:" + port + "/notes-data.zip",
                                "ftp://127.0.0.1:" + port + "/notes-data.zip",
                                "notes-data.zip",
                                "file://otherhost" + archive,
                                "https:///notes-data.zip",
                                ""};
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        const RunResult result = run(settingsFor(QUrl(address)));

        ASSERT_TRUE(result.failure());
        EXPECT_EQ(result.failure()->cause, Cause::addressRejected);
        // Portuguese for "is not accepted". The cause alone would not be enough, as an HTTP 404
        // gives addressRejected too.
        EXPECT_TRUE(result.failure()->detail.contains(QStringLiteral("não é aceito")))
            << result.failure()->detail.toStdString();
        ASSERT_EQ(result.reports.size(), 2u);
        EXPECT_EQ(result.reports.back(), (DownloadProgress{0, 0, true, result.failure()}));
        EXPECT_TRUE(notesContent().isEmpty());
    }
    // QTcpServer takes in connections while the event loop runs, so the loop needs a moment before
    // the next check can tell anything.
    QTest::qWait(100);
    EXPECT_FALSE(plainServer.hasPendingConnections()) << "plain HTTP was tried after all";
}

TEST_F(LocalArchiveTest, DestroyingTheServiceMidCopyStopsTheReaderAndCallsNoHandler) {
    // Far more than the reader reads ahead, so the copy is still under way when it is dropped.
    const QString archive = installArchive(QByteArray(128 * LocalFileReply::kPieceBytes, 'x'));
    QNetworkAccessManager client;
    int reports = 0;
    bool completed = false;
    {
        DownloadService service(client, settingsFor(QUrl::fromLocalFile(archive)));
        service.downloadAndExtract(
            [&reports](const DownloadProgress&) { ++reports; },
            [&completed](const std::optional<DownloadFailure>&) { completed = true; });
        ASSERT_TRUE(QTest::qWaitFor([&reports] { return reports >= 3; }, kRunTimeoutMs));
        // Makes sure the service is destroyed during the copy; after a finished run the checks
        // below would prove nothing.
        ASSERT_FALSE(completed);
    }
    const int reportsAtClose = reports;
    // Returns false if a pool thread is still busy when the time is up, which is how a reader that
    // waits forever for its reply would show.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(kRunTimeoutMs))
        << "the reader kept waiting after its reply was gone";
    // The reader has ended by now, but calls it queued for this thread could still be waiting.
    // Running the loop lets them arrive before the counters are compared.
    QTest::qWait(100);

    EXPECT_EQ(reports, reportsAtClose);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(QFileInfo::exists(tempZip())) << "the partial copy is removed";
    EXPECT_TRUE(notesContent().isEmpty());
}

}  // namespace
}  // namespace velmora
