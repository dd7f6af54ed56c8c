// The main screen when the notes folder cannot be made (a file stands where a folder must go):
// one debug line, the built-in keys, pads that only remember the key, and a setlist that works.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "platform/preferences_store.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "services/notes_loader.h"
#include "services/setlist_storage.h"
#include "session/setlist_session.h"
#include "session/stage_services.h"
#include "session/stage_session.h"
#include "support/session/log_capture.h"
#include "support/session/temp_home.h"

namespace velmora {
namespace {

TEST(StageSessionNotesFolderTest, AFolderThatCannotBeMadeLeavesTheBuiltInKeysAndALine) {
    test::TempHome home;
    ASSERT_TRUE(home.blockNotesFolder());
    PreferencesStore store;
    ASSERT_TRUE(SetlistStorage(store).save({SetlistSong{"a", "Abertura", AppConfig{}}}));
    auto* backend = new OfflineBackend();
    AudioEngine engine{std::unique_ptr<AudioBackend>(backend)};
    AudioController audio{engine};
    ClickGenerator generator;
    test::LogCapture log;

    StageServices services(audio, &generator, store);
    StageSession state(services);
    state.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return services.notes().notesPath().has_value(); }, 5000));

    EXPECT_EQ(log.count("[Home] Could not open the notes folder: "), 1)
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(services.notes().notes().size(), 12u);
    EXPECT_EQ(services.notes().padFolders().size(), 6u);
    ASSERT_EQ(state.setlist().songs().size(), 1u);

    const Note key = services.notes().notes().front();
    state.togglePad(key);
    QTest::qWait(20);
    backend->render(1024);
    EXPECT_EQ(state.currentNoteId(), key.id) << "the key is remembered though nothing can sound";
    EXPECT_EQ(log.count("[PadAudio]"), 0) << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.count("[Home]"), 1);
}

}  // namespace
}  // namespace velmora
