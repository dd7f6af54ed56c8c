// A preferences file that cannot be read: the setlist loads empty, the next save moves the file
// aside with a debug line instead of writing over it, and what it held stays there byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/preferences_store.h"
#include "services/setlist_storage.h"
#include "support/session/log_capture.h"
#include "support/session/temp_home.h"

namespace velmora {
namespace {

// Holds a text value, itself JSON inside a string, and a boolean, so the test can show that both
// kinds of value read as absent once the file is damaged.
const QByteArray kStored =
    R"({"pad_setlist":"[{\"id\":\"1\",\"name\":\"Abertura\",\"config\":{}}]","notes_skipped":true})";

// The three cases fail at different points: the file opens but does not parse, the path is a
// folder and cannot be opened as a file, or opening it for reading is refused.
enum class Damage { notJson, folderInItsPlace, noReadPermission };

struct Case {
    const char* name;
    Damage damage;
};

class UnreadablePreferencesTest : public ::testing::TestWithParam<Case> {};

TEST_P(UnreadablePreferencesTest, LoadsEmptyAndTheNextSaveKeepsTheOldFileAside) {
    test::TempHome home;
    PreferencesStore store;
    const QString path = store.filePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QByteArray original = kStored;
    switch (GetParam().damage) {
        case Damage::notJson:
            // Half of the text ends before the outer object is closed, so it cannot parse as JSON.
            original = kStored.left(kStored.size() / 2);
            break;
        case Damage::folderInItsPlace:
            // No bytes are compared in this case. The file kept.txt inside the folder stands as
            // proof that the contents moved along.
            original.clear();
            break;
        case Damage::noReadPermission:
            // Permissions do not hold root back.
            if (::geteuid() == 0) GTEST_SKIP() << "running as root";
            break;
    }
    if (GetParam().damage == Damage::folderInItsPlace) {
        ASSERT_TRUE(QDir().mkpath(path));
        QFile inside(path + "/kept.txt");
        ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
        inside.write("kept");
    } else {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
        file.close();
        if (GetParam().damage == Damage::noReadPermission) {
            // Reading is refused but the owner may still write, so the permissions alone would not
            // stop a save from overwriting the file.
            ASSERT_TRUE(file.setPermissions(QFileDevice::WriteOwner));
        }
    }

    SetlistStorage storage(store);
    EXPECT_TRUE(storage.load().empty());
    EXPECT_FALSE(store.boolean("notes_skipped").has_value());

    // The capture starts after the loads above, so the count covers what the save logs.
    test::LogCapture log;
    ASSERT_TRUE(storage.save({SetlistSong{"2", "Louvor", AppConfig{}}}));
    EXPECT_EQ(log.count("[Preferences] Unreadable file moved to "), 1)
        << log.lines().join('\n').toStdString();
    ASSERT_EQ(storage.load().size(), 1u);
    EXPECT_EQ(storage.load().front().name, "Louvor");

    // AllEntries takes in folders as well as files, because one case leaves a folder aside.
    const QStringList aside =
        QDir(QFileInfo(path).path()).entryList({"preferences.json.unreadable-*"}, QDir::AllEntries);
    ASSERT_EQ(aside.size(), 1);
    const QString kept = QFileInfo(path).path() + "/" + aside.front();
    if (GetParam().damage == Damage::folderInItsPlace) {
        EXPECT_TRUE(QFile::exists(kept + "/kept.txt"));
    } else {
        // The moved file may still be write-only, so reading is allowed again before its bytes are
        // compared.
        QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), original) << "the unreadable file is kept as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, UnreadablePreferencesTest,
                         ::testing::Values(Case{"NotJson", Damage::notJson},
                                           Case{"FolderInItsPlace", Damage::folderInItsPlace},
                                           Case{"NoReadPermission", Damage::noReadPermission}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             // The name becomes part of the test's name, where googletest accepts
                             // only letters, digits and underscores.
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace velmora
