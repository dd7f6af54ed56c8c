/*
 * Kills a process that saves setlists without pause, then checks that the files it leaves hold
 * complete saves. Each round starts the writer on the same path, lets it run for a random moment,
 * kills it and reads back the current setlist and the history beside it. Files carry over from
 * round to round, so each new writer also starts from what a killed one left.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <QFile>
#include <nlohmann/json.hpp>

#include "platform/preferences_store.h"
#include "services/setlist_history.h"
#include "services/setlist_storage.h"

namespace velmora {
namespace {

// True when `songs` is one whole save of the writer: n % 7 + 1 songs all named "n/k".
bool isWholeSave(const std::vector<SetlistSong>& songs) {
    // Must come first, because front() needs at least one song.
    if (songs.empty()) return false;
    const std::string n = songs.front().name.substr(0, songs.front().name.find('/'));
    // The number before the slash gives the expected size: for "9/0", 9 % 7 + 1 = 3, so the names
    // must be 9/0, 9/1 and 9/2 in that order.
    if (songs.size() != static_cast<std::size_t>(std::stol(n) % 7 + 1)) return false;
    for (std::size_t k = 0; k < songs.size(); ++k) {
        if (songs[k].name != n + "/" + std::to_string(k)) return false;
    }
    return true;
}

TEST(StorageCrashTest, AKilledSaveLeavesEitherTheOldOrTheNewSetlist) {
    QTemporaryDir folder;
    const QString path = folder.path() + "/preferences.json";
    auto* random = QRandomGenerator::global();
    constexpr int kKills = 150;
    int historyKills = 0;
    for (int round = 0; round < kKills; ++round) {
        QProcess writer;
        writer.start(SETLIST_SAVE_LOOP, {path});
        // The writer prints only after its first save has succeeded, so once output arrives a
        // setlist must exist, even in the first round.
        ASSERT_TRUE(writer.waitForReadyRead(10000)) << "the writer never saved";
        // The upper bound is exclusive, so the delay is 1 to 59 ms and the kill can land at
        // different points of a save.
        QThread::msleep(random->bounded(1, 60));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        // Waits until the process is gone, so nothing is still writing while the files are read.
        ASSERT_TRUE(writer.waitForFinished(10000));

        PreferencesStore store(path);
        const auto text = store.text(SetlistStorage::kKey);
        ASSERT_TRUE(text.has_value()) << "round " << round;
        const auto songs = SetlistStorage::decode(text->toStdString());
        ASSERT_TRUE(isWholeSave(songs)) << "round " << round << ": " << text->toStdString();

        // The history beside it is written the same way: absent, or whole down to each song.
        QFile historyFile(SetlistStorage(store).history().filePath());
        if (!historyFile.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = historyFile.readAll();
        // With exceptions turned off, torn JSON gives a discarded value, which is not an array and
        // so fails the next check with the round number.
        const auto list =
            nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        ASSERT_TRUE(list.is_array()) << "round " << round << ": " << bytes.toStdString();
        const auto versions = SetlistStorage(store).history().versions();
        // Comparing with the raw array length reveals any entry that versions() did not return.
        ASSERT_EQ(versions.size(), list.size()) << "round " << round;
        for (const SetlistVersion& version : versions)
            ASSERT_TRUE(isWholeSave(version.songs)) << "round " << round;
        historyKills += versions.empty() ? 0 : 1;
    }
    // Guards against the history checks being skipped: more than 75 of the 150 rounds must have
    // found at least one version.
    EXPECT_GT(historyKills, kKills / 2) << "the writer hardly ever reached the history";
    // A killed writer's leftovers must not block the next save.
    PreferencesStore store(path);
    SetlistStorage storage(store);
    ASSERT_TRUE(storage.save({SetlistSong{"x", "0/0", AppConfig{}}}));
    EXPECT_EQ(storage.load().size(), 1u);
}

}  // namespace
}  // namespace velmora
