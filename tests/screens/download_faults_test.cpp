// The sound library's download meeting a notes folder it cannot write to, and a disk that
// fills while unpacking: the attempt fails with a debug line and a retry offered, and the
// library already in place stays whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "desktop/app_context.h"
#include "platform/preferences_store.h"
#include "screens/download_screen.h"
#include "services/audio_controller.h"
#include "services/notes_loader.h"
#include "session/stage_services.h"
#include "support/https_library_server.h"
#include "support/log_capture.h"
#include "support/temp_home.h"
#include "support/zip_builder.h"

namespace velmora {
namespace {

using test::HttpsLibraryServer;

constexpr int kWaitMs = 30'000;
const QByteArray kOldNotes = R"([{"id":"C","frequency":261.63}])";
const QByteArray kOldPads = R"(["Pad #0 Default"])";
const QByteArray kOldSound = "the old recording, whole";
constexpr qsizetype kNewSoundBytes = 512 * 1024;

// A new library whose sound is large once unpacked but compresses to almost nothing, so the
// download itself fits where the unpacked sound does not.
QByteArray newSound() {
    QByteArray sound;
    while (sound.size() < kNewSoundBytes) sound.append("new pad ");
    return sound.left(kNewSoundBytes);
}

QByteArray newLibrary() {
    return test::makeZip({
        {"notes/notes.json", R"([{"id":"C","frequency":261.63},{"id":"D","frequency":293.66}])"},
        {"notes/pads.json", kOldPads},
        {"notes/Pad #0 Default/C.mp3", newSound()},
    });
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A memory file system mounted over a folder for one test (root only).
class ScratchMount {
  public:
    ScratchMount(QString path, const char* options) : m_path(std::move(path)) {
        m_mounted =
            ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0, options) == 0;
    }
    ~ScratchMount() {
        if (m_mounted) ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return m_mounted; }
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
        m_savedHandler = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limited{bytes, m_saved.rlim_max};
        m_applied = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool applied() const { return m_applied; }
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

class DownloadFaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.startError().isEmpty()) << m_server.startError().toStdString();
        m_server.setLibrary(newLibrary());
        ASSERT_TRUE(QDir().mkpath(notes()));
    }

    QString notes(const QString& name = {}) const {
        return name.isEmpty() ? m_home.notesPath() : m_home.notesPath() + "/" + name;
    }

    void installOldLibrary() {
        ASSERT_TRUE(writeFile(notes("notes.json"), kOldNotes));
        ASSERT_TRUE(writeFile(notes("pads.json"), kOldPads));
        ASSERT_TRUE(writeFile(notes("Pad #0 Default/C.mp3"), kOldSound));
    }

    // One attempt from the download screen, to its end.
    void attempt() {
        if (!m_screen) {
            m_screen = std::make_unique<DownloadScreen>(m_context, [this] { ++m_homeOpened; });
            DownloadService::Settings settings;
            settings.url = m_server.libraryUrl();
            settings.extraCaPem = HttpsLibraryServer::certificatePem();
            settings.tempFolder = m_temp.path();
            m_screen->setDownloadSettings(settings);
            m_screen->show();
        }
        auto* button = m_screen->findChild<QPushButton*>(QStringLiteral("mainButton"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        // A success opens the main screen and leaves this one as it was.
        const int opened = m_homeOpened;
        ASSERT_TRUE(QTest::qWaitFor(
            [this, opened] { return !m_screen->state().downloading || m_homeOpened > opened; },
            kWaitMs));
    }

    // The attempt failed the way the screen shows it, with its debug line, and the library in
    // place is still the old one, whole: nothing half-written is left beside it.
    void expectFailedKeepingTheOldSound(const test::LogCapture& log, const char* detail) {
        ASSERT_TRUE(m_screen->state().error);
        EXPECT_TRUE(m_screen->state().error->contains(QString::fromLatin1(detail)))
            << m_screen->state().error->toStdString();
        EXPECT_EQ(log.count("[Download] Failed: "), 1) << log.lines().join('\n').toStdString();
        EXPECT_EQ(m_homeOpened, 0);
        EXPECT_EQ(PreferencesStore(m_store.filePath()).boolean("notes_downloaded"), std::nullopt);
        EXPECT_EQ(readFile(notes("Pad #0 Default/C.mp3")), kOldSound);
        EXPECT_EQ(QDir(notes("Pad #0 Default")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"C.mp3"});
    }

    test::TempHome m_home;
    QTemporaryDir m_temp;
    HttpsLibraryServer m_server;
    PreferencesStore m_store{m_home.path() + "/.config/Velmora/preferences.json"};
    AudioEngine m_engine{std::make_unique<OfflineBackend>()};
    AudioController m_audio{m_engine};
    StageServices m_stage{m_audio, nullptr, m_store};
    AppContext m_context{nullptr, m_stage};
    std::unique_ptr<DownloadScreen> m_screen;
    int m_homeOpened = 0;
};

TEST_F(DownloadFaultsTest, AReadOnlyNotesFolderFailsTheAttemptAndStillServesTheOldLibrary) {
    ScratchMount folder(notes(), "size=1m,mode=0755");
    if (!folder.mounted()) GTEST_SKIP() << "mounting a file system needs root";
    installOldLibrary();
    ASSERT_TRUE(folder.remount(MS_RDONLY, nullptr));
    test::LogCapture log;

    attempt();

    expectFailedKeepingTheOldSound(log, "Nao foi possivel");
    EXPECT_EQ(readFile(notes("notes.json")), kOldNotes);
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
        FileSizeLimit limit(kNewSoundBytes / 4);
        ASSERT_TRUE(limit.applied());
        test::LogCapture log;
        attempt();
        limit.lift();
        expectFailedKeepingTheOldSound(log, "Nao foi possivel gravar");
        EXPECT_TRUE(m_screen->state().error->contains("too large"))
            << m_screen->state().error->toStdString();
    }
    {
        SCOPED_TRACE("file system full");
        ScratchMount folder(notes(), "size=256k,mode=0755");
        if (!folder.mounted()) GTEST_SKIP() << "mounting a file system needs root";
        installOldLibrary();
        test::LogCapture log;
        attempt();
        expectFailedKeepingTheOldSound(log, "Nao foi possivel gravar");
        EXPECT_TRUE(m_screen->state().error->contains("No space left"))
            << m_screen->state().error->toStdString();

        ASSERT_TRUE(folder.remount(0, "size=4m"));
        attempt();
        EXPECT_EQ(m_homeOpened, 1);
        EXPECT_EQ(readFile(notes("Pad #0 Default/C.mp3")), newSound());
    }
}

}  // namespace
}  // namespace velmora
