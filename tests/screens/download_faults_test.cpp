// The sound library's download failing in every way a musician can meet, each told on the screen
// as what happened and what to do, with the technical account in the debug line only; the
// library already in place stays exactly as it was, and a retry is offered.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <ostream>

#include "app/velmora_theme.h"
#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "desktop/app_context.h"
#include "desktop/display_fonts.h"
#include "platform/preferences_store.h"
#include "screens/download_screen.h"
#include "services/audio_controller.h"
#include "services/notes_loader.h"
#include "session/stage_services.h"
#include "support/session/https_library_server.h"
#include "support/session/log_capture.h"
#include "support/session/temp_home.h"
#include "support/session/zip_builder.h"

namespace velmora {
namespace {

using test::HttpsLibraryServer;

// Upper bound for one attempt, 30 seconds. The wait ends as soon as its condition holds, so a
// passing test does not pay for it, while a stuck download becomes a failed assertion instead of a
// hang.
constexpr int kWaitMs = 30'000;
// One note here against two in newLibrary(), so the number of notes a loader reports tells which
// of the two libraries it read.
const QByteArray kOldNotes = R"([{"id":"C","frequency":261.63}])";
const QByteArray kOldPads = R"(["Pad #0 Default"])";
const QByteArray kOldSound = "the old recording, whole";
// 524288 bytes sit between the limits set further down: more than the 131072-byte file limit and
// the 256 KiB mount, less than the 1 MiB and 4 MiB mounts where the retry has to succeed. A change
// here must keep that order.
constexpr qsizetype kNewSoundBytes = 512 * 1024;

// A new library whose sound is large once unpacked but compresses to almost nothing, so the
// download itself fits where the unpacked sound does not.
QByteArray newSound() {
    QByteArray sound;
    while (sound.size() < kNewSoundBytes) sound.append("new pad ");
    // The loop adds eight bytes a turn, so 65536 turns reach the size exactly; the cut matters
    // once the size is no longer a multiple of eight.
    return sound.left(kNewSoundBytes);
}

QByteArray newLibrary() {
    return test::makeZip({
        {"notes/notes.json", R"([{"id":"C","frequency":261.63},{"id":"D","frequency":293.66}])"},
        {"notes/pads.json", kOldPads},
        {"notes/Pad #0 Default/C.mp3", newSound()},
    });
}

// A library whose sound is noise: the zip is about as large as what it holds.
QByteArray noisyLibrary() {
    // Left uninitialised because the loop below writes each of the 204800 bytes. The fixed seed
    // gives the same noise in each run.
    QByteArray sound(200 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(11);
    for (char& byte : sound) byte = static_cast<char>(generator.bounded(256));
    return test::makeZip({
        {"notes/notes.json", R"([{"id":"C","frequency":261.63}])"},
        {"notes/pads.json", kOldPads},
        {"notes/Pad #0 Default/C.mp3", sound},
    });
}

// Every file and folder below `root`, with each file's content.
std::map<QString, QByteArray> snapshot(const QString& root) {
    // A map orders the entries by path, so two snapshots compare equal whatever order the iterator
    // walked the folders in. Hidden and system entries are listed too, otherwise a leftover
    // temporary file with a dotted name would go unnoticed.
    std::map<QString, QByteArray> found;
    QDirIterator all(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        QFile file(path);
        const bool isFile = QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
        // The key is the path with the root cut off, for example "/Pad #0 Default/C.mp3". Anything
        // that is not a file, or cannot be opened, gets the folder marker.
        found[path.mid(root.size())] = isFile ? file.readAll() : QByteArray("<folder>");
    }
    return found;
}

// A file that cannot be opened yields a marker rather than an empty array, so a lost file cannot
// pass for an empty one and the failed comparison says what happened.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates the parent folders first and replaces any earlier content. The result of mkpath is not
// needed: without the folder the open fails and the function returns false.
bool writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A memory file system mounted over a folder for one test (root only).
class ScratchMount {
  public:
    // The folder must exist already. What it holds is hidden, not deleted, while the mount is in
    // place, so a test that needs files inside has to write them after this constructor. A refused
    // mount is not an error here; callers ask mounted() and skip.
    ScratchMount(QString path, const char* options) : m_path(std::move(path)) {
        m_mounted =
            ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0, options) == 0;
    }
    ~ScratchMount() {
        // The lazy unmount detaches the folder even if something still has a file open in it, so
        // the temporary folder underneath can be removed afterwards.
        if (m_mounted) ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return m_mounted; }
    // Changes the limits or the read-only state while keeping the files. Linux ignores the source
    // and type on a remount, hence the two nulls. Flags of 0 make a read-only mount writable
    // again, and null options leave the size alone.
    bool remount(unsigned long flags, const char* options) {
        return ::mount(nullptr, QFile::encodeName(m_path).constData(), nullptr, MS_REMOUNT | flags,
                       options) == 0;
    }

  private:
    QString m_path;
    bool m_mounted = false;
};

// Files may not grow past `bytes` in this process while it lives; the write past the limit fails
// instead of raising SIGXFSZ.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // Has to come before the lower limit: by default the signal ends the process, whereas with
        // it ignored the write returns an error that the download can report.
        m_savedHandler = ::signal(SIGXFSZ, SIG_IGN);
        // Lowers the soft limit and keeps the hard one, since a process without privileges may
        // raise its soft limit back up to the hard limit but cannot raise the hard limit itself.
        const rlimit limited{bytes, m_saved.rlim_max};
        m_applied = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool applied() const { return m_applied; }
    // May be called early and again from the destructor; the second call returns at once. The
    // limit goes back up before the signal handler returns, so no write meets the low limit with
    // the default handler in place.
    void lift() {
        if (!m_applied) return;
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        ::signal(SIGXFSZ, m_savedHandler);
        m_applied = false;
    }

  private:
    rlimit m_saved{};
    sighandler_t m_savedHandler = SIG_DFL;
    bool m_applied = false;
};

// Holds a home folder, a local HTTPS server and the services a download screen needs, without a
// window around it. A test installs the old library, starts a log capture, calls attempt() and
// then checks the screen, the log and the disk. The members are declared in dependency order, so
// the screen goes before the context it refers to, and the store before the home folder.
class DownloadFaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.startError().isEmpty()) << m_server.startError().toStdString();
        m_server.setLibrary(newLibrary());
        // The folder has to exist before a test can mount a small file system over it.
        ASSERT_TRUE(QDir().mkpath(notes()));
    }

    QString notes(const QString& name = {}) const {
        return name.isEmpty() ? m_home.notesPath() : m_home.notesPath() + "/" + name;
    }

    // Writes below whatever is mounted on the notes folder at that moment, so it is called again
    // after a mount. A failed assertion here leaves this helper but not the test that called it.
    void installOldLibrary() {
        ASSERT_TRUE(writeFile(notes("notes.json"), kOldNotes));
        ASSERT_TRUE(writeFile(notes("pads.json"), kOldPads));
        ASSERT_TRUE(writeFile(notes("Pad #0 Default/C.mp3"), kOldSound));
    }

    // The server signs with its own certificate, so the client is handed that certificate as an
    // extra authority. The archive goes to a temporary folder apart from the notes, which lets a
    // test run either one out of space. Callers may alter the returned copy.
    DownloadService::Settings settingsFor(const HttpsLibraryServer& server) const {
        DownloadService::Settings settings;
        settings.url = server.libraryUrl();
        settings.extraCaPem = HttpsLibraryServer::certificatePem();
        settings.tempFolder = m_temp.path();
        return settings;
    }

    // One attempt from the download screen, to its end.
    void attempt() { attempt(settingsFor(m_server)); }
    void attempt(const DownloadService::Settings& settings) {
        // The screen is built on the first attempt and kept, so a second call in the same test
        // presses the same button as a retry and meets whatever the failed attempt left behind.
        if (!m_screen) {
            m_screen = std::make_unique<DownloadScreen>(
                m_context, [this](DownloadScreen::Outcome) { ++m_homeOpened; });
            m_screen->show();
        }
        m_screen->setDownloadSettings(settings);
        auto* button = m_screen->findChild<QPushButton*>(QStringLiteral("mainButton"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        // A success opens the main screen and leaves this one as it was.
        const int opened = m_homeOpened;
        ASSERT_TRUE(QTest::qWaitFor(
            [this, opened] { return !m_screen->state().downloading || m_homeOpened > opened; },
            kWaitMs));
    }

    // The texts the screen shows in its error box.
    QString shown(const char* part) const {
        const auto* label = m_screen->findChild<QLabel*>(QString::fromLatin1(part));
        // A label inside a hidden error box gives an empty string, so text left over in a hidden
        // label does not count as shown. Visibility is judged relative to the screen, not to the
        // desktop.
        return label && label->isVisibleTo(m_screen.get()) ? label->text() : QString();
    }

    // The attempt failed the way the screen shows it, with its debug line carrying `logged`,
    // and the library in place is still the old one, whole: nothing half-written beside it.
    void expectFailedKeepingTheOldSound(const test::LogCapture& log, const char* what,
                                        const char* logged) {
        // Stops here when there is no error, as the checks below make sense for a failed attempt
        // alone. It expects no success earlier in the test, and a log started after any previous
        // failure, because it wants exactly one failure line.
        ASSERT_TRUE(m_screen->state().error);
        EXPECT_EQ(shown("errorText"), QString::fromUtf8(what));
        EXPECT_EQ(log.count("[Download] Failed: "), 1) << log.lines().join('\n').toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(logged)))
            << log.lines().join('\n').toStdString();
        EXPECT_EQ(m_homeOpened, 0);
        // A fresh store reads the file again, so this sees what reached the disk and not a value
        // held in memory by m_store. The flag must be absent, which is not the same as stored as
        // false.
        EXPECT_EQ(PreferencesStore(m_store.filePath()).boolean("notes_downloaded"), std::nullopt);
        EXPECT_EQ(readFile(notes("Pad #0 Default/C.mp3")), kOldSound);
        // Hidden files are included so that a partly written sound under a temporary name would
        // show up next to C.mp3.
        EXPECT_EQ(QDir(notes("Pad #0 Default")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"C.mp3"});
    }

    test::TempHome m_home;
    QTemporaryDir m_temp;
    HttpsLibraryServer m_server;
    PreferencesStore m_store{m_home.path() + "/.config/Velmora/preferences.json"};
    AudioEngine m_engine{std::make_unique<OfflineBackend>()};
    AudioController m_audio{m_engine};
    StageServices m_services{m_audio, nullptr, m_store};
    Stage m_stage{m_services};
    AppContext m_context{nullptr, m_stage};
    std::unique_ptr<DownloadScreen> m_screen;
    int m_homeOpened = 0;
};

TEST_F(DownloadFaultsTest, AReadOnlyNotesFolderFailsTheAttemptAndStillServesTheOldLibrary) {
    // A read-only mount refuses writes from root as well, which permission bits on the folder
    // would not do, and mounting needs root in the first place. The 1 MiB leaves room for the 512
    // KiB sound in the retry.
    ScratchMount folder(notes(), "size=1m,mode=0755");
    if (!folder.mounted()) GTEST_SKIP() << "mounting a file system needs root";
    // Order matters: mount, then fill, then make read-only. Files written before the mount would
    // be hidden by it, and none could be written after the remount.
    installOldLibrary();
    ASSERT_TRUE(folder.remount(MS_RDONLY, nullptr));
    test::LogCapture log;

    attempt();

    expectFailedKeepingTheOldSound(log, "Não foi possível gravar os sons no disco.",
                                   "Read-only file system");
    // The shared check looks at the sound alone, so the catalogue is compared here.
    EXPECT_EQ(readFile(notes("notes.json")), kOldNotes);
    // Reading must still work on the folder that refused the write: one note from the old
    // catalogue, not two from the new one and not the built-in defaults.
    NotesLoader loader;
    EXPECT_TRUE(loader.load());
    EXPECT_FALSE(loader.usingDefaults()) << "the library in place is still read";
    EXPECT_EQ(loader.notes().size(), 1u);

    // Writable again: the retry installs the new library.
    ASSERT_TRUE(folder.remount(0, nullptr));
    attempt();
    EXPECT_EQ(m_homeOpened, 1);
    EXPECT_EQ(readFile(notes("Pad #0 Default/C.mp3")), newSound());
}

TEST_F(DownloadFaultsTest, ADiskThatFillsWhileUnpackingFailsTheAttemptAndKeepsTheOldSound) {
    installOldLibrary();
    {
        SCOPED_TRACE("files limited in size");
        // 524288 / 4 = 131072 bytes for any one file. The old files and the well-compressed
        // archive stay below that, and the unpacked sound crosses it partway through. No root is
        // needed, so this half also runs where mounting is refused.
        FileSizeLimit limit(kNewSoundBytes / 4);
        ASSERT_TRUE(limit.applied());
        test::LogCapture log;
        attempt();
        // Lifted before the checks so that nothing they write, a test report included, runs into
        // the limit.
        limit.lift();
        expectFailedKeepingTheOldSound(log, "Não foi possível gravar os sons no disco.",
                                       "File too large");
    }
    {
        SCOPED_TRACE("file system full");
        ScratchMount folder(notes(), "size=256k,mode=0755");
        if (!folder.mounted()) GTEST_SKIP() << "mounting a file system needs root";
        // The new mount hides the library installed at the start of the test, so it is installed
        // again inside. 256 KiB hold these few small files but not the 512 KiB sound.
        installOldLibrary();
        test::LogCapture log;
        attempt();
        expectFailedKeepingTheOldSound(log, "Não há espaço livre no disco.",
                                       "No space left on device");

        // Growing the mount keeps its files, so the retry starts from the same old library and the
        // same screen, with space as the one difference.
        ASSERT_TRUE(folder.remount(0, "size=4m"));
        attempt();
        EXPECT_EQ(m_homeOpened, 1);
        EXPECT_EQ(readFile(notes("Pad #0 Default/C.mp3")), newSound());
    }
}

// Grabs the screen at a size into $VELMORA_SCREENSHOT_DIR/<name>-<w>x<h>.png when that variable
// is set.
void saveScreenshot(QWidget& screen, const std::string& name, QSize size) {
    const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    // Returns before the theme, the fonts or the size are touched, so an ordinary run leaves the
    // screen as the test made it. With the variable set, the NotFound row gives
    // download-failed-NotFound-1280x800.png.
    if (folder.isEmpty()) return;
    theme::applyDarkTheme(*qApp);
    DisplayFonts::load();
    screen.resize(size);
    QCoreApplication::processEvents();  // let the layout catch up with the size and the texts
    screen.grab().save(QStringLiteral("%1/%2-%3x%4.png")
                           .arg(folder, QString::fromStdString(name))
                           .arg(size.width())
                           .arg(size.height()));
}

// What a row changes about the attempt.
enum class Twist { none, unresolvableHost, closedPort, otherCertificate, absentLocalArchive };
// Where the disk runs out, if anywhere.
enum class Room { plenty, tinyTempFolder, tinyNotesFolder };

// One row of the table. The rows use designated initialisers, which must follow the order of these
// fields; twist, room and oldLibrary have defaults, so a row names them just where it differs. The
// library is a function, so an archive is built when its row runs.
struct FaultCase {
    const char* name;
    QStringList serverOptions;
    QByteArray (*library)();  // what the server holds
    Twist twist = Twist::none;
    Room room = Room::plenty;
    bool oldLibrary = true;  // the notes folder holds a library before the attempt
    const char* what;        // the two lines the screen shows
    const char* advice;
    const char* logged;  // the technical account, which the debug line carries and the screen not
};

// GoogleTest finds this by its name and argument type and prints the row's name; otherwise a
// failure would show the bytes of the struct.
void PrintTo(const FaultCase& fault, std::ostream* out) {
    *out << fault.name;
}

class DownloadFaultTableTest : public DownloadFaultsTest,
                               public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DownloadFaultTableTest, ShowsWhatHappenedAndWhatToDoAndKeepsTheNotesFolder) {
    const FaultCase& fault = GetParam();
    // Each row starts its own server, because the options, such as a fixed status, are given at
    // construction. The fixture's m_server is not used by this test.
    HttpsLibraryServer server(fault.serverOptions);
    ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
    server.setLibrary(fault.library());
    DownloadService::Settings settings = settingsFor(server);
    switch (fault.twist) {
        case Twist::none:
            break;
        case Twist::unresolvableHost:
            // The .invalid ending is reserved and resolves nowhere, so the lookup fails whether or
            // not the machine has a network.
            settings.url.setHost(QStringLiteral("velmora.invalid"));
            break;
        case Twist::closedPort:
            settings.url.setPort(HttpsLibraryServer::closedPort());
            break;
        case Twist::otherCertificate:
            // The server keeps its certificate while the client is given a different one to trust,
            // so the handshake fails before any HTTP status is seen.
            settings.extraCaPem = HttpsLibraryServer::otherCertificatePem();
            break;
        case Twist::absentLocalArchive:
            settings.url = QUrl::fromLocalFile(m_temp.path() + "/absent/notes-data.zip");
            break;
    }
    // Declared outside the conditions so that the mount lasts until the test body ends, yet is
    // gone before the fixture removes its folders. It comes before the files are written, so they
    // land inside it. The 64 KiB temporary folder is too small for the noisy archive of roughly
    // 200 KiB.
    std::optional<ScratchMount> small;
    if (fault.room == Room::tinyTempFolder) small.emplace(m_temp.path(), "size=64k,mode=0755");
    if (fault.room == Room::tinyNotesFolder) small.emplace(notes(), "size=256k,mode=0755");
    // Rows without a mount leave the optional empty and run for any user; the two disk rows are
    // skipped without root.
    if (small && !small->mounted()) GTEST_SKIP() << "mounting a file system needs root";
    if (fault.oldLibrary) installOldLibrary();
    // A file that belongs to no library: an install that cleared or swapped the whole folder would
    // lose it, and the snapshot taken next would reveal that.
    ASSERT_TRUE(writeFile(notes("mine.txt"), "the musician's own file"));
    const std::map<QString, QByteArray> before = snapshot(notes());
    test::LogCapture log;

    attempt(settings);

    // Taken before the assertions, so a row that then fails still leaves its pictures behind.
    for (const QSize size : {QSize(1280, 800), QSize(800, 600)}) {
        saveScreenshot(*m_screen, std::string("download-failed-") + fault.name, size);
    }
    ASSERT_TRUE(m_screen->state().error);
    EXPECT_EQ(shown("errorText"), QString::fromUtf8(fault.what));
    EXPECT_EQ(shown("errorAdvice"), QString::fromUtf8(fault.advice));
    const auto* retry = m_screen->findChild<QPushButton*>(QStringLiteral("mainButton"));
    const auto* skip = m_screen->findChild<QPushButton*>(QStringLiteral("skipButton"));
    EXPECT_EQ(retry->text(), "Tentar novamente");
    EXPECT_TRUE(retry->isEnabled());
    EXPECT_TRUE(skip->isVisible());
    EXPECT_EQ(m_homeOpened, 0);

    const QString logged = QString::fromUtf8(fault.logged);
    const QStringList failures = log.lines().filter(QStringLiteral("[Download] Failed: "));
    // Fatal because front() below needs a line to exist. Looking in that single line is stricter
    // than searching the whole log, where the same words could come from another message.
    ASSERT_EQ(failures.size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(failures.front().contains(logged)) << failures.front().toStdString();
    EXPECT_FALSE(shown("errorText").contains(logged) || shown("errorAdvice").contains(logged));

    // Compares names and contents over the whole folder, so a missing, changed or added entry
    // fails the row. In the row without an old library, the musician's file is the one entry
    // expected.
    EXPECT_EQ(snapshot(notes()), before) << "the notes folder is exactly as it was";
    // The climbing entry would land beside the notes folder, outside what the snapshot covers, so
    // it needs a check of its own.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(notes()).path() + "/escape.txt"));
    EXPECT_EQ(PreferencesStore(m_store.filePath()).boolean("notes_downloaded"), std::nullopt);
}

QByteArray notAZip() {
    return "<html>this is not a zip</html>";
}
QByteArray truncatedZip() {
    const QByteArray whole = noisyLibrary();
    // Keeps 60 percent, about 120 of 200 KiB. Nearly the whole archive is the incompressible
    // sound, so the cut falls within its data, and the directory a zip carries at its end is lost
    // too.
    return whole.left(whole.size() * 3 / 5);
}
// Both catalogues are valid here, so the path of the third entry is what has to stop the install.
QByteArray climbingZip() {
    return test::makeZip({{"notes/notes.json", kOldNotes},
                          {"notes/pads.json", kOldPads},
                          {"notes/../escape.txt", "outside"}});
}
QByteArray unreadableCatalogueZip() {
    return test::makeZip({{"notes/notes.json", "[{\"id\":"}, {"notes/pads.json", kOldPads}});
}
// Goes with oldLibrary = false: neither the archive nor the folder holds a catalogue, and the log
// must name both files as missing.
QByteArray soundsOnlyZip() {
    return test::makeZip({{"notes/Pad #0 Default/C.mp3", "a sound without a catalogue"}});
}

// The texts are compared in full, so a change of wording on the screen has to be repeated here. A
// name that does not resolve is told as a problem of the musician's own network, a refused
// connection as one of the server.
constexpr const char* kNoNetwork = "Sem conexão com a internet.";
constexpr const char* kCheckTheNetwork = "Verifique a rede e tente de novo.";
constexpr const char* kUnreachable = "O servidor dos sons não está acessível.";
constexpr const char* kInAFewMinutes = "Tente de novo em alguns minutos.";
constexpr const char* kRefusedCertificate =
    "A conexão segura com o servidor dos sons foi recusada.";
constexpr const char* kCheckTheClock = "Confira a data e a hora do computador e tente de novo.";
constexpr const char* kNotOnTheServer = "Os sons não foram encontrados no servidor.";
constexpr const char* kLaterOrUpdate = "Tente de novo mais tarde ou atualize o Velmora.";
constexpr const char* kServerTrouble = "O servidor dos sons está com problemas.";
// The same pair serves a full temporary folder and a full notes folder; the musician is not told
// which of them ran out.
constexpr const char* kDiskFull = "Não há espaço livre no disco.";
constexpr const char* kFreeSomeSpace = "Libere espaço e tente de novo.";
// The text promises that nothing was changed, and the snapshot comparison holds each row that uses
// it to that promise.
constexpr const char* kDamaged = "O arquivo de sons está danificado. Nada foi alterado.";
constexpr const char* kLater = "Tente de novo mais tarde.";

// Each row gives one cause and the text, advice and log detail expected for it. The name becomes
// part of the test's name, so it must be unique and made of letters, digits or underscores; it
// also ends up in the screenshot's file name.
INSTANTIATE_TEST_SUITE_P(
    Causes, DownloadFaultTableTest,
    ::testing::Values(FaultCase{.name = "HostNotFound",
                                .library = newLibrary,
                                .twist = Twist::unresolvableHost,
                                .what = kNoNetwork,
                                .advice = kCheckTheNetwork,
                                .logged = "velmora.invalid"},
                      FaultCase{.name = "ConnectionRefused",
                                .library = newLibrary,
                                .twist = Twist::closedPort,
                                .what = kUnreachable,
                                .advice = kInAFewMinutes,
                                .logged = "Connection refused"},
                      FaultCase{.name = "CertificateRefused",
                                .library = newLibrary,
                                .twist = Twist::otherCertificate,
                                .what = kRefusedCertificate,
                                .advice = kCheckTheClock,
                                .logged = "SSL handshake failed"},
                      FaultCase{.name = "NotFound",
                                .serverOptions = {"--status", "404"},
                                .library = newLibrary,
                                .what = kNotOnTheServer,
                                .advice = kLaterOrUpdate,
                                .logged = "HTTP 404"},
                      FaultCase{.name = "Forbidden",
                                .serverOptions = {"--status", "403"},
                                .library = newLibrary,
                                .what = kNotOnTheServer,
                                .advice = kLaterOrUpdate,
                                .logged = "HTTP 403"},
                      FaultCase{.name = "ServerError",
                                .serverOptions = {"--status", "500"},
                                .library = newLibrary,
                                .what = kServerTrouble,
                                .advice = kInAFewMinutes,
                                .logged = "HTTP 500"},
                      FaultCase{.name = "DiskFullWritingTheArchive",
                                .library = noisyLibrary,
                                .room = Room::tinyTempFolder,
                                .what = kDiskFull,
                                .advice = kFreeSomeSpace,
                                .logged = "No space left on device"},
                      FaultCase{.name = "DiskFullUnpacking",
                                .library = newLibrary,
                                .room = Room::tinyNotesFolder,
                                .what = kDiskFull,
                                .advice = kFreeSomeSpace,
                                .logged = "No space left on device"},
                      FaultCase{.name = "NotAZip",
                                .library = notAZip,
                                .what = kDamaged,
                                .advice = kLater,
                                .logged = "not a zip file"},
                      FaultCase{.name = "TruncatedZip",
                                .library = truncatedZip,
                                .what = kDamaged,
                                .advice = kLater,
                                .logged = "decompression failed"},
                      FaultCase{.name = "EntryClimbingOut",
                                .library = climbingZip,
                                .what = kDamaged,
                                .advice = kLater,
                                .logged = "notes/../escape.txt"},
                      FaultCase{.name = "UnreadableCatalogue",
                                .library = unreadableCatalogueZip,
                                .what = kDamaged,
                                .advice = kLater,
                                .logged = "notes.json from the archive"},
                      FaultCase{.name = "NoCatalogue",
                                .library = soundsOnlyZip,
                                .oldLibrary = false,
                                .what = kDamaged,
                                .advice = kLater,
                                .logged = "notes.json missing, pads.json missing"},
                      FaultCase{.name = "LocalArchiveMissing",
                                .library = newLibrary,
                                .twist = Twist::absentLocalArchive,
                                .what = "Os sons não estão instalados neste computador.",
                                .advice = "Instale o pacote velmora-sounds e tente de novo.",
                                .logged = "absent/notes-data.zip"}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace velmora
