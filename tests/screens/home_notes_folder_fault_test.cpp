// The main screen when the notes folder cannot be made (a file stands where a folder must go):
// one debug line, the built-in keys, pads that only remember the key, and a setlist that works.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "platform/preferences_store.h"
#include "screens/home_screen_state.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "services/notes_loader.h"
#include "services/setlist_storage.h"
#include "support/log_capture.h"
#include "support/temp_home.h"

namespace velmora {
namespace {

TEST(HomeScreenStateNotesFolderTest, AFolderThatCannotBeMadeLeavesTheBuiltInKeysAndALine) {
    test::TempHome home;
    ASSERT_TRUE(home.blockNotesFolder());
    PreferencesStore store;
    ASSERT_TRUE(SetlistStorage(store).save({SetlistSong{"a", "Abertura", AppConfig{}}}));
    auto* backend = new OfflineBackend();
    AudioEngine engine{std::unique_ptr<AudioBackend>(backend)};
    AudioController audio{engine};
    ClickGenerator generator;
    test::LogCapture log;

    HomeScreenState state(audio, &generator, store);
    state.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.notesLoader().notesPath().has_value(); }, 5000));

    EXPECT_EQ(log.count("[Home] Could not open the notes folder: "), 1)
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(state.notesLoader().notes().size(), 12u);
    EXPECT_EQ(state.notesLoader().padFolders().size(), 6u);
    ASSERT_EQ(state.songs().size(), 1u);

    const Note key = state.notesLoader().notes().front();
    state.togglePad(key);
    QTest::qWait(20);
    backend->render(1024);
    EXPECT_EQ(state.currentNoteId(), key.id) << "the key is remembered though nothing can sound";
    EXPECT_EQ(log.count("[PadAudio]"), 0) << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.count("[Home]"), 1);
}

}  // namespace
}  // namespace velmora
