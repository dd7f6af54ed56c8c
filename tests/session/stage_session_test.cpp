/*
 * Drives a real StageSession against an offline audio backend and checks what its commands leave
 * in the services, the stored setlist, the signals and the rendered samples. Whatever the session
 * reads while starting (stored songs, the device list, tone files, a forced engine failure) has to
 * be in place before it starts, because the load picks it up from there. From then on a test acts
 * through the session or its setlist and reads the outcome back from the preferences store, the
 * engine or the pad and metronome services. Key files load asynchronously, so a check on a
 * sounding pad comes after events have run and blocks have been rendered.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <functional>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "platform/preferences_store.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "services/metronome_service.h"
#include "services/notes_loader.h"
#include "services/notes_path_service.h"
#include "services/pad_audio_service.h"
#include "services/setlist_storage.h"
#include "session/output_devices.h"
#include "session/stage_session.h"
#include "support/session/log_capture.h"
#include "support/session/offline_stage_session.h"
#include "support/session/tone_wav.h"

namespace velmora {
namespace {

// Half a second of a sine, as the pad library holds its keys.
void writeTone(const QString& path, double frequency) {
    // A failed ASSERT returns from this helper and marks the test failed, but the caller's next
    // line still runs.
    ASSERT_TRUE(test::writeToneWav(path, frequency, 0.5));
}

// Adds to the offline session a start that waits for the load, a way to let pad work finish, and
// two counting clocks that make song identifiers repeatable.
class StageSessionTest : public test::OfflineStageSession {
  protected:
    // Starts the controller and waits until the catalogue and setlist are in.
    void startState() {
        // The session must exist before its setlist can be given a clock, and the clock goes in
        // before start() so that no identifier is drawn from the real time.
        makeState();
        // Each reading moves its counter on by one, so two songs saved in a row get different
        // identifiers even when they share a name.
        state->setlist().setClock(
            SongClock{[this] { return ++clockMs; }, [this] { return ++clockUs; }});
        state->start();
        // The wait ends when the notes path is set, after five seconds at most. It runs the event
        // loop meanwhile, which is what lets the results of the load arrive.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return services->notes().notesPath().has_value(); }, 5000));
    }

    // Lets asynchronous loads and starts of the pad player finish.
    void settle() {
        // Twenty rounds give at least 100 ms of events and 20 * 512 = 10240 rendered frames. The
        // two alternate because loads finish through the event loop while fades and voices advance
        // as frames are rendered. No condition is watched, so it also serves tests that expect no
        // pad to sound.
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(5);
            backend->render(512);
        }
    }

    // The index is not checked, so it must lie inside the current list. The returned reference
    // shares ownership and keeps its song alive even after an edit has taken it out of the list.
    SongRef songAt(int index) { return state->setlist().songs()[static_cast<std::size_t>(index)]; }

    void perform(const StageCommand& command) { state->perform(command); }

    // Reads through a fresh storage object over the same store, so it shows what was really
    // written and not what the session holds in memory.
    std::vector<SetlistSong> storedSongs() { return SetlistStorage(store).load(); }

    // Milliseconds for the first part of an identifier; the microseconds below supply its last
    // four digits.
    std::int64_t clockMs = 1700000000000;
    std::int64_t clockUs = 1700000000123456;
};

TEST_F(StageSessionTest, LoadingSelectsTheFirstPadFolderAndTheStoredSetlist) {
    SetlistStorage(store).save({SetlistSong{"a", "One", AppConfig{}}});
    startState();
    EXPECT_EQ(state->config().padFolder, "Pad #0 Default");
    ASSERT_EQ(state->setlist().songs().size(), 1u);
    EXPECT_EQ(state->setlist().songs()[0]->name, "One");
    EXPECT_TRUE(engine->isInitialized());
    // Loading fills the list but recalls nothing: -1 stands for no active song.
    EXPECT_EQ(state->setlist().activeIndex(), -1);
}

// A song stored before the stored list has been read joins the list instead of replacing it.
TEST_F(StageSessionTest, ASongStoredBeforeTheListIsReadFollowsIt) {
    SetlistStorage(store).save({SetlistSong{"a", "One", AppConfig{}}});
    // startState() is not used here because its wait would let the stored list arrive before the
    // song is saved.
    makeState();
    state->start();
    // No event has run since start(), so the stored list is still unread when this song comes in.
    state->saveNewSong("Two");
    EXPECT_EQ(storedSongs().size(), 1U) << "nothing written over the list not yet read";
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->setlist().loaded(); }, 5000));
    ASSERT_EQ(state->setlist().songs().size(), 2U);
    EXPECT_EQ(state->setlist().songs()[0]->name, "One");
    EXPECT_EQ(state->setlist().songs()[1]->name, "Two");
    // The stored song goes in ahead of the early one, so the active index has to be 1 for the new
    // song to stay the active one.
    EXPECT_EQ(state->setlist().activeIndex(), 1);
    const std::vector<SetlistSong> stored = storedSongs();
    ASSERT_EQ(stored.size(), 2U);
    EXPECT_EQ(stored[1].name, "Two");
}

TEST_F(StageSessionTest, DeviceChoiceFollowsTheDefaultFlagOrTheFirstDevice) {
    // Three cases: a default flag wins over the order (7, though 3 comes first), without a flag
    // the first device is taken (3), and an empty list gives no device.
    const struct {
        std::vector<PlaybackDevice> devices;
        std::optional<int> expected;
    } cases[] = {
        {{{3, "A", false}, {7, "B", true}}, 7},
        {{{3, "A", false}, {7, "B", false}}, 3},
        {{}, std::nullopt},
    };
    for (const auto& entry : cases) {
        backend->setDevices(entry.devices);
        startState();
        ASSERT_EQ(state->outputs().devices().size(), entry.devices.size());
        EXPECT_EQ(state->outputs().current() ? std::optional<int>(state->outputs().current()->id)
                                             : std::nullopt,
                  entry.expected);
        // The session is dropped so that the next round starts a new one, which reads the next
        // device list.
        state.reset();
    }
}

TEST_F(StageSessionTest, ChangingTheDeviceSetsTheMasterVolume) {
    backend->setDevices({{1, "One", true}, {2, "Two", false}});
    startState();
    // Set on the engine directly, past the session, so the 0.9 found afterwards shows that
    // changeDevice() put a level back.
    engine->setGlobalVolume(0.2);
    state->changeDevice(PlaybackDevice{2, "Two", false});
    EXPECT_EQ(state->outputs().current()->id, 2);
    EXPECT_DOUBLE_EQ(engine->globalVolume(), 0.9);
}

// Peak level of each output over an interleaved render.
std::vector<float> outputPeaks(const std::vector<float>& out, int outputs) {
    // There must be at least one output, since the loop divides by this size. An empty render
    // gives zero for each output, the same as silence.
    std::vector<float> peak(static_cast<std::size_t>(outputs), 0.0F);
    // Samples are interleaved, so sample i belongs to output i modulo the count: with 4 outputs,
    // sample 6 counts for index 2, which is output 3.
    for (std::size_t i = 0; i < out.size(); ++i)
        peak[i % peak.size()] = std::max(peak[i % peak.size()], std::abs(out[i]));
    return peak;
}

// The sound server's default output changed while the stream was away: it comes back wider,
// and each source goes where its stored choice says, as after a device change.
TEST_F(StageSessionTest, AStreamThatComesBackWiderPlacesEachSourceAgain) {
    backend->setDevices({{0, "default", true, 2}});
    startState();
    AppConfig song;
    // Outputs 3+4 for the pad and 3 for the click do not exist on the two-output device, so both
    // are heard on the first pair until a wider stream opens.
    song.padChannel = outputPair(3);
    song.metChannel = singleOutput(3);
    state->applyConfig(song);
    ASSERT_EQ(services->pad().heardChannel(), OutputChannel::both);
    ASSERT_EQ(services->metronome().heardChannel(), OutputChannel::both);

    // Counted from here on, so that signals from the start and from applyConfig() do not satisfy
    // the wait below.
    int redrawn = 0;
    QObject::connect(&state->outputs(), &OutputDevices::changed, [&] { ++redrawn; });
    // The wider device has to be listed before the stream breaks, so that the reopened stream
    // finds four outputs.
    backend->setDevices({{0, "default", true, 4}});
    backend->breakStream("the server's sink went away");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->outputs().outputCount() == 4; }, 10000));
    // The signal gets a wait of its own, so the test does not depend on whether it comes before or
    // after the new output count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return redrawn > 0; }, 1000));
    EXPECT_EQ(services->pad().heardChannel(), outputPair(3));
    EXPECT_EQ(services->metronome().heardChannel(), singleOutput(3));
}

// The history is the way back, not the setlist: when it cannot be written the musician is told
// once, and every change is still saved.
TEST_F(StageSessionTest, AHistoryThatCannotBeWrittenIsToldOnceAndTheSetlistStillSaved) {
    startState();
    // Before the list has been read a save is held back from the store, so the three saves below
    // must wait for it in order to write at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->setlist().loaded(); }, 5000));
    // A directory now stands where the history file belongs, so writing that file fails while the
    // setlist itself can still be stored.
    ASSERT_TRUE(QDir().mkpath(SetlistStorage(store).history().filePath()));
    QStringList notices;
    QObject::connect(state.get(), &StageSession::notice,
                     [&](const QString& text) { notices << text; });
    state->saveNewSong("Um");
    state->saveNewSong("Dois");
    state->saveNewSong("Três");
    EXPECT_EQ(notices, QStringList{QStringLiteral("Não foi possível guardar o histórico")});
    EXPECT_EQ(SetlistStorage(store).load().size(), 3U);
}

TEST_F(StageSessionTest, SongsRouteEachSourceToTheStoredOutputsOfALargerInterface) {
    backend->setDevices({{0, "Stereo", false, 2}, {1, "Quad", true, 4}});
    // The key is called Db in a song but its sound file is named C#, so this is the file that
    // recalling Db loads.
    writeTone(getNotesDirectory() + "/Pad #0 Default/C#.mp3", 277.18);
    startState();
    ASSERT_EQ(state->outputs().outputCount(), 4);
    // Without the generator attached the engine renders no click, and the check on output 1 would
    // fail.
    engine->attachSource(&generator);

    AppConfig first;
    first.noteId = "Db";
    first.padFolder = "Pad #0 Default";
    first.padChannel = singleOutput(4);
    first.metChannel = OutputChannel::ch1;
    first.metronomeOn = true;
    state->applyConfig(first);
    services->metronome().start();
    settle();
    // These frames are thrown away, so the measurement below starts later than the pad's first
    // moments.
    backend->render(4096);
    // Index n of the peaks is output n + 1. The render must be long enough for a click to fall
    // inside it.
    std::vector<float> peak = outputPeaks(backend->render(44100), 4);
    EXPECT_GT(peak[0], 0.0F) << "the click on output 1";
    // Compared with exact zero: nothing may leak onto an output that neither source was sent to.
    EXPECT_EQ(peak[1], 0.0F);
    EXPECT_EQ(peak[2], 0.0F);
    EXPECT_GT(peak[3], 0.0F) << "the pad on output 4";

    // A copy with the same key, folder and running click, so the outputs are the one thing this
    // recall changes.
    AppConfig second = first;
    second.padChannel = outputPair(3);
    second.metChannel = OutputChannel::ch2;
    state->applyConfig(second);
    settle();
    backend->render(44100);  // the first song's pad fades out, its last click rings out
    peak = outputPeaks(backend->render(44100), 4);
    EXPECT_EQ(peak[0], 0.0F);
    EXPECT_GT(peak[1], 0.0F) << "the click on output 2";
    EXPECT_GT(peak[2], 0.0F) << "the pad on outputs 3+4";
    EXPECT_GT(peak[3], 0.0F);

    // A stereo device lacks outputs 3 and 4: the pad plays on the first pair, the click stays
    // on its side, and the song keeps what it stored.
    test::LogCapture log;
    // The capture above has to exist before this call, because the line about the pad's output is
    // logged during the change.
    state->changeDevice(PlaybackDevice{0, "Stereo", false, 2});
    EXPECT_EQ(state->outputs().outputCount(), 2);
    EXPECT_TRUE(
        log.contains("[Audio] Pad output 3+4 is not on this device (2 outputs); it plays on L+R"));
    // The stored choice and the heard one are kept apart: the pad falls back to the first pair
    // while the record still says 3+4, ready for a larger device.
    EXPECT_EQ(state->config().padChannel, outputPair(3));
    EXPECT_EQ(services->pad().heardChannel(), OutputChannel::both);
    EXPECT_EQ(services->metronome().heardChannel(), OutputChannel::ch2);
    settle();
    backend->render(44100);
    const std::vector<float> stereo = backend->render(44100);
    EXPECT_EQ(stereo.size(), 2U * 44100);
    // The click now plays on output 2 alone, so sound on output 1 can come only from the pad.
    EXPECT_GT(outputPeaks(stereo, 2)[0], 0.0F) << "the pad on the left of the first pair";

    services->metronome().stop();
}

TEST_F(StageSessionTest, AFailedEngineStartLeavesNoDevicesAndALine) {
    // Both the failure and the log capture must be set up before the start, which is when the
    // engine is opened and the lines are written.
    backend->failInitialize("no sound card");
    test::LogCapture log;
    startState();
    EXPECT_TRUE(log.contains("[Audio] Error initializing: no sound card"));
    EXPECT_TRUE(state->outputs().devices().empty());
    // The rest of the session loads in spite of the failed engine: the catalogue wait has passed
    // and the metronome has its settings.
    EXPECT_TRUE(log.contains("[Metronome] Loaded (bpm=120, ts=4, sound=beep, vol=100)"));
}

TEST_F(StageSessionTest, RecallAppliesEverySettingAndRestartsOnlyWhatTheSongSays) {
    writeTone(getNotesDirectory() + "/Pad #2 Shimmer/C#.mp3", 277.18);
    startState();
    // Started first so that the recall of a song without the click has something to stop.
    services->metronome().start();

    AppConfig song;
    song.bpm = 97;
    song.time68 = true;
    song.accent = true;
    song.metVol = 50;
    song.masterVol = 80;
    song.padVol = 30;
    song.padChannel = OutputChannel::ch2;
    song.metChannel = OutputChannel::ch1;
    song.noteId = "Db";
    song.padFolder = "Pad #2 Shimmer";
    song.lowCut = 0.5;
    song.softPad = true;
    state->applyConfig(song);
    settle();

    MetronomeService& metronome = services->metronome();
    EXPECT_FALSE(metronome.running());
    EXPECT_EQ(metronome.bpm(), 97);
    // The time68 flag gives the metronome six beats to the bar.
    EXPECT_EQ(metronome.beatsPerMeasure(), 6);
    EXPECT_TRUE(metronome.accent());
    // The click's level already contains the master, 0.5 * 0.8 = 0.4. The pad below reports its
    // bare 0.3, and the master is found separately as the engine's global volume.
    EXPECT_DOUBLE_EQ(metronome.clickLevel(), 0.5 * 0.8);
    EXPECT_EQ(metronome.channel(), OutputChannel::ch1);
    PadAudioService& pad = services->pad();
    EXPECT_EQ(pad.currentNoteId(), "Db");
    ASSERT_TRUE(pad.currentHandle().has_value());
    EXPECT_TRUE(engine->isValidVoiceHandle(*pad.currentHandle()));
    EXPECT_DOUBLE_EQ(pad.volume(), 0.3);
    EXPECT_EQ(pad.channel(), OutputChannel::ch2);
    EXPECT_TRUE(pad.softMode());
    EXPECT_DOUBLE_EQ(pad.lowCut(), 0.5);
    EXPECT_DOUBLE_EQ(engine->globalVolume(), 0.8);
    // The controller's own record never carries the live key or running state.
    EXPECT_FALSE(state->config().noteId.has_value());
    EXPECT_FALSE(state->config().metronomeOn);
    EXPECT_EQ(state->config().padFolder, "Pad #2 Shimmer");

    // The reverse case: the click is asked for and the key is taken away, so the recall has to
    // start the first and stop the second.
    song.metronomeOn = true;
    song.noteId.reset();
    state->applyConfig(song);
    settle();
    EXPECT_TRUE(metronome.running());
    EXPECT_FALSE(pad.currentNoteId().has_value());
    EXPECT_FALSE(pad.currentHandle().has_value());

    // Without a folder, the folder in use stays and no key starts.
    AppConfig noFolder;
    noFolder.noteId = "Db";
    state->applyConfig(noFolder);
    settle();
    EXPECT_EQ(state->config().padFolder, "Pad #2 Shimmer");
    EXPECT_FALSE(pad.currentNoteId().has_value());
}

TEST_F(StageSessionTest, CurrentConfigCarriesTheLiveKeyAndClick) {
    startState();
    state->togglePad(services->notes().notes()[4]);  // E: no file, still the key asked for
    settle();
    state->toggleMetronome();
    // currentConfig() adds the sounding key and the running click to the settings, while config()
    // keeps both empty, as the last two checks show.
    const AppConfig live = state->currentConfig();
    EXPECT_EQ(live.noteId, "E");
    EXPECT_TRUE(live.metronomeOn);
    EXPECT_FALSE(state->config().noteId.has_value());
    EXPECT_FALSE(state->config().metronomeOn);
}

TEST_F(StageSessionTest, SongStepsGoThroughTheSetlistWithoutWrapping) {
    startState();
    for (const char* name : {"One", "Two", "Three"}) state->saveNewSong(name);
    ASSERT_EQ(state->setlist().activeIndex(), 2);  // the last one saved
    state->selectSong(songAt(1));
    // A step past either end leaves the index where it is. The last step goes from 0 to 1, which
    // shows that the extra press at the start of the list was not counted and has not to be made
    // up for.
    const struct {
        StageCommand command;
        int expectedIndex;
    } steps[] = {{stage_command::NextSong{}, 2},     {stage_command::NextSong{}, 2},
                 {stage_command::PreviousSong{}, 1}, {stage_command::PreviousSong{}, 0},
                 {stage_command::PreviousSong{}, 0}, {stage_command::NextSong{}, 1}};
    for (const auto& step : steps) {
        perform(step.command);
        EXPECT_EQ(state->setlist().activeIndex(), step.expectedIndex);
    }
}

TEST_F(StageSessionTest, SongStepsDoNothingWithoutAnActiveSongAndTheClickKeysStillWork) {
    startState();
    perform(stage_command::NextSong{});
    perform(stage_command::PreviousSong{});
    EXPECT_EQ(state->setlist().activeIndex(), -1);
    perform(stage_command::ToggleClick{});
    EXPECT_TRUE(state->metronomeRunning());
    // With no change armed to take back, this command stops the click, and the current beat is
    // cleared with it.
    perform(stage_command::TakeBackOrStopAll{});
    EXPECT_FALSE(state->metronomeRunning());
    EXPECT_FALSE(state->currentBeat().has_value());
    perform(stage_command::ToggleClick{});
    EXPECT_TRUE(state->metronomeRunning());
}

// The pad panel draws the key from the controller's fields at each signal it is bound to; a key
// that starts sounding after its file has loaded must bring one more. Every other panel redraws
// once for the recall.
TEST_F(StageSessionTest, ARecallRedrawsOnceAndAgainWhenItsKeySoundsOrFails) {
    const QString folder = getNotesDirectory() + "/Pad #0 Default/";
    writeTone(folder + "G.mp3", 392.0);
    writeTone(folder + "C.mp3", 261.63);
    QDir().mkpath(folder);
    // The file exists but its content is no sound, so the key D is found and its decoding then
    // fails.
    QFile corrupt(folder + "D.mp3");
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("not audio at all");
    corrupt.close();
    const auto song = [](const char* id, const char* noteId, int bpm) {
        AppConfig config;
        config.bpm = bpm;
        config.noteId = noteId;
        config.padFolder = "Pad #0 Default";
        return SetlistSong{id, id, config};
    };
    ASSERT_TRUE(SetlistStorage(store).save(
        {song("Alfa", "G", 69), song("Beta", "C", 70), song("Gama", "D", 71)}));
    startState();

    // Holds the key as the session reports it at the moment of each signal, which is what a panel
    // drawing then would show.
    std::vector<std::optional<std::string>> keysDrawn;
    for (auto padConcern : {&StageSession::configChanged, &StageSession::padChanged,
                            &StageSession::catalogueChanged}) {
        QObject::connect(state.get(), padConcern,
                         [&] { keysDrawn.push_back(state->currentNoteId()); });
    }
    // The spies are attached after the start, so the signals of loading are not counted.
    QSignalSpy settings(state.get(), &StageSession::configChanged);
    QSignalSpy setlist(state.get(), &StageSession::setlistChanged);
    QSignalSpy metronome(state.get(), &StageSession::metronomeChanged);
    QSignalSpy devices(&state->outputs(), &OutputDevices::changed);
    QSignalSpy catalogue(state.get(), &StageSession::catalogueChanged);
    const struct {
        std::function<void()> recall;
        const char* key;
    } steps[] = {{[&] { state->selectSong(songAt(0)); }, "G"},
                 {[&] { perform(stage_command::NextSong{}); }, "C"},
                 {[&] { perform(stage_command::PreviousSong{}); }, "G"},
                 {[&] { state->selectSong(songAt(2)); }, "D"}};  // its file cannot be decoded
    for (const auto& step : steps) {
        keysDrawn.clear();
        settings.clear();
        setlist.clear();
        step.recall();
        // No event has run since the recall, so this counts just what it emitted directly, before
        // the key's file could report back.
        EXPECT_EQ(keysDrawn.size(), 1u) << "one redraw for the recall itself";
        EXPECT_EQ(settings.count(), 1);
        EXPECT_EQ(setlist.count(), 1);
        // These three spies are not cleared between steps, so the zero also covers the earlier
        // recalls and the waits after them. Not even the tempo going from 69 to 70 may bring a
        // metronome signal.
        EXPECT_EQ(metronome.count() + devices.count() + catalogue.count(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return keysDrawn.size() > 1; }, 5000))
            << "no redraw once " << step.key << " was loaded";
        ASSERT_FALSE(keysDrawn.empty());
        // For D the redraw comes from the failed load, and the key asked for is still the one
        // reported.
        EXPECT_EQ(keysDrawn.back(), step.key);
    }
}

TEST_F(StageSessionTest, SetlistEditsAreStoredAfterEveryChange) {
    startState();
    state->saveNewSong("One");
    state->saveNewSong("Two");
    // The same name twice on purpose: songs are told apart by identifier, so the rename below must
    // leave the second "Two" as it is.
    state->saveNewSong("Two");
    EXPECT_EQ(storedSongs().size(), 3u);
    EXPECT_NE(songAt(1)->id, songAt(2)->id);

    state->setlist().renameSong(songAt(1), "Renamed");
    EXPECT_EQ(storedSongs()[1].name, "Renamed");
    EXPECT_EQ(storedSongs()[2].name, "Two");

    // The active song (the last saved) moves one place left; Right recalls the one after it.
    const std::string activeId = *state->setlist().activeSongId();
    // One, Renamed, Two becomes One, Two, Renamed. The active mark follows the song from 2 to 1
    // and does not stay at the old position.
    state->setlist().reorderSong(2, 1);
    EXPECT_EQ(storedSongs()[1].id, activeId);
    EXPECT_EQ(state->setlist().activeIndex(), 1);
    perform(stage_command::NextSong{});
    EXPECT_EQ(state->setlist().activeIndex(), 2);
    EXPECT_EQ(*state->setlist().activeSongId(), storedSongs()[2].id);

    state->toggleMetronome();
    // The update writes the live state into the song it is given, here the first, although another
    // song is active.
    state->updateSong(songAt(0));
    EXPECT_TRUE(storedSongs()[0].config.metronomeOn);

    // Deleting the active song makes no neighbour active, so the steps that follow have no place
    // to start from.
    state->setlist().deleteSong(songAt(2));  // the active one
    EXPECT_EQ(state->setlist().activeIndex(), -1);
    EXPECT_EQ(storedSongs().size(), 2u);
    perform(stage_command::PreviousSong{});
    perform(stage_command::NextSong{});
    EXPECT_EQ(state->setlist().activeIndex(), -1);

    // A song no longer in the list changes nothing but the list is still stored.
    const SongRef gone = std::make_shared<const SetlistSong>(SetlistSong{"x", "x", AppConfig{}});
    state->updateSong(gone);
    state->setlist().renameSong(gone, "y");
    EXPECT_EQ(storedSongs().size(), 2u);
    // Decoding the stored text and encoding it again must give the same text, so nothing is lost
    // or rewritten on the way through.
    EXPECT_EQ(*store.text(SetlistStorage::kKey),
              QString::fromStdString(SetlistStorage::encode(storedSongs())));
}

TEST_F(StageSessionTest, EditsReachTheSongAskedForWhenStoredSongsShareAnId) {
    // Both songs carry one identifier, so a lookup by identifier would find "One" first. The edits
    // have to find the very song they were handed.
    ASSERT_TRUE(SetlistStorage(store).save(
        {SetlistSong{"same", "One", AppConfig{}}, SetlistSong{"same", "Two", AppConfig{}}}));
    startState();
    state->setlist().renameSong(songAt(1), "Renamed");
    EXPECT_EQ(storedSongs()[0].name, "One");
    EXPECT_EQ(storedSongs()[1].name, "Renamed");
    state->setlist().deleteSong(songAt(0));
    ASSERT_EQ(storedSongs().size(), 1u);
    EXPECT_EQ(storedSongs()[0].name, "Renamed");
}

TEST_F(StageSessionTest, ImportsAndRestoresKeepTheActiveSongOnlyWhileItIsInTheList) {
    ASSERT_TRUE(SetlistStorage(store).save(
        {SetlistSong{"a", "Um", AppConfig{}}, SetlistSong{"b", "Dois", AppConfig{}}}));
    startState();
    state->selectSong(songAt(1));
    // The flag true adds to the list. The incoming "b" clashes with a stored identifier and gets a
    // new one, so the active mark stays on the original at index 1.
    state->setlist().importSongs({SetlistSong{"b", "Outro dois", AppConfig{}}}, true);
    ASSERT_EQ(storedSongs().size(), 3U);
    EXPECT_NE(storedSongs()[2].id, "b");
    EXPECT_EQ(state->setlist().activeIndex(), 1);

    // The flag false replaces the list. The active "b" is not in the new one, so the active index
    // and identifier are both cleared.
    state->setlist().importSongs({SetlistSong{"c", "Tres", AppConfig{}}}, false);
    EXPECT_EQ(storedSongs().size(), 1U);
    EXPECT_EQ(state->setlist().activeIndex(), -1);
    EXPECT_FALSE(state->setlist().activeSongId().has_value());

    // The list the import replaced is the newest version; restoring it brings it back, and
    // the list it replaced is kept in its turn.
    const std::vector<SetlistVersion> history = state->setlist().history();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front().songs.size(), 3U);
    state->setlist().restore(history.front());
    EXPECT_EQ(storedSongs().size(), 3U);
    // Restoring is itself a replacement, so the newest version is now the one-song list it pushed
    // out.
    EXPECT_EQ(state->setlist().history().front().songs.size(), 1U);
}

TEST_F(StageSessionTest, SavingWhileNoSongIsActiveAppendsAndActivates) {
    startState();
    state->saveNewSong("One");
    state->setlist().deleteSong(songAt(0));
    state->saveNewSong("Two");
    state->saveNewSong("Three");
    // This leaves "Two" alone in the list with nothing active, so the next save has no active
    // position to go by and must append.
    state->setlist().deleteSong(songAt(1));  // "Three", the active one
    ASSERT_EQ(state->setlist().activeIndex(), -1);
    state->saveNewSong("Four");
    EXPECT_EQ(state->setlist().activeIndex(), 1);
    perform(stage_command::PreviousSong{});
    EXPECT_EQ(state->setlist().activeIndex(), 0);
    EXPECT_EQ(songAt(0)->name, "Two");
}

TEST_F(StageSessionTest, SongIdentifiersAreBase36MillisecondsAndFourMicrosecondDigits) {
    // The milliseconds in base 36 give loyw3v28, and the last four digits of the microseconds,
    // 3456, follow.
    EXPECT_EQ(makeSongId(SongClock{[] { return std::int64_t{1700000000000}; },
                                   [] { return std::int64_t{1700000000123456}; }}),
              "loyw3v283456");
    // The microseconds end in 0042, and the leading zeros are kept, so the second part stays four
    // digits long.
    EXPECT_EQ(makeSongId(SongClock{[] { return std::int64_t{1700000000000}; },
                                   [] { return std::int64_t{1700000000000042}; }}),
              "loyw3v280042");
}

TEST_F(StageSessionTest, SavingWhileAKeySoundsStoresTheKeyAndFolder) {
    writeTone(getNotesDirectory() + "/Pad #2 Shimmer/E.mp3", 329.63);
    startState();
    state->selectPadFolder("Pad #2 Shimmer");
    // Index 4 is E, the key whose file was written into the folder chosen just above; index 1 is
    // Db.
    state->togglePad(services->notes().notes()[4]);
    settle();
    state->saveNewSong("Live");
    const SetlistSong saved = storedSongs().at(0);
    EXPECT_EQ(saved.config.noteId, "E");
    EXPECT_EQ(saved.config.padFolder, "Pad #2 Shimmer");
    EXPECT_FALSE(saved.config.metronomeOn);
    // Clicking the lit key stops it.
    state->togglePad(services->notes().notes()[4]);
    settle();
    EXPECT_FALSE(state->currentNoteId().has_value());
}

// A song whose timbre was removed from the catalogue (an imported one taken out) still sounds,
// from the first timbre, and keeps its own choice for when that timbre comes back.
TEST_F(StageSessionTest, ASongWhoseTimbreIsGonePlaysTheFirstAndKeepsItsChoice) {
    writeTone(getNotesDirectory() + "/Pad #0 Default/C#.mp3", 277.18);
    startState();
    AppConfig song;
    song.noteId = "Db";
    song.padFolder = "Meu Pad";
    // Added with a ready configuration, so the missing folder reaches the list without having been
    // chosen in the session.
    state->setlist().addSong("Removed timbre", song);
    state->selectSong(songAt(0));
    settle();

    PadAudioService& pad = services->pad();
    EXPECT_EQ(pad.currentNoteId(), "Db");
    ASSERT_TRUE(pad.currentHandle().has_value());
    EXPECT_TRUE(engine->isValidVoiceHandle(*pad.currentHandle()));
    // Asks for the key together with the folder it plays from: that is the first timbre, while the
    // song's record still names "Meu Pad".
    EXPECT_TRUE(pad.sounds(services->notes().notes()[1], QStringLiteral("Pad #0 Default")));
    EXPECT_EQ(state->padFolderPlayed(), "Pad #0 Default");
    EXPECT_EQ(state->config().padFolder, "Meu Pad");

    // A key clicked now plays from the same first timbre; saving keeps the song's choice.
    state->togglePad(services->notes().notes()[1]);
    // The first press stopped the lit key. Letting it settle means that the second press starts
    // the key afresh from the folder that is played.
    settle();
    state->togglePad(services->notes().notes()[1]);
    settle();
    EXPECT_TRUE(pad.sounds(services->notes().notes()[1], QStringLiteral("Pad #0 Default")));
    // Saved while the substitute timbre sounds, so this shows that a save takes the folder from
    // the record and not from what is heard.
    state->saveNewSong("Saved again");
    EXPECT_EQ(storedSongs().at(0).config.padFolder, "Meu Pad");
    EXPECT_EQ(storedSongs().at(1).config.padFolder, "Meu Pad");
}

TEST_F(StageSessionTest, MixerReportsReachEveryService) {
    startState();
    AppConfig config = state->config();
    // The three levels differ, so one sent to the wrong service would show. The click gets 0.7 *
    // 0.9 = 0.63 and the pad its own 0.6.
    config.padVol = 60;
    config.metVol = 70;
    config.masterVol = 90;
    config.padChannel = OutputChannel::ch1;
    config.metChannel = OutputChannel::ch2;
    config.lowCut = 0.25;
    state->applyPanelConfig(config);
    EXPECT_DOUBLE_EQ(services->metronome().clickLevel(), 0.7 * 0.9);
    EXPECT_EQ(services->metronome().channel(), OutputChannel::ch2);
    EXPECT_DOUBLE_EQ(services->pad().volume(), 0.6);
    EXPECT_EQ(services->pad().channel(), OutputChannel::ch1);
    EXPECT_DOUBLE_EQ(services->pad().lowCut(), 0.25);
    EXPECT_DOUBLE_EQ(engine->globalVolume(), 0.9);
}

TEST_F(StageSessionTest, AClosedSessionDropsTheLateCatalogue) {
    makeState();
    state->start();
    // Dropped before any event has run, so the catalogue's result is still on its way when the
    // session goes.
    state.reset();
    // Gives that late result time to arrive. Without the wait the check below would pass simply
    // because nothing had been delivered yet.
    QTest::qWait(100);
    EXPECT_FALSE(services->notes().notesPath().has_value()) << "the catalogue read late is dropped";
    EXPECT_TRUE(engine->isInitialized()) << "the engine is closed by its owner, not the session";
}

// The panels hold the configuration they were last given and report it back whole: each change
// of it must reach them, or a stale copy would undo it (the pad folder chosen at load, lost with
// the next tempo change, left every saved song without its pad).
TEST_F(StageSessionTest, EveryChangeOfTheConfigurationIsAnnounced) {
    QDir().mkpath(getNotesDirectory() + "/Pad #0 Default");
    // Stays empty until the first signal, so a load that announces nothing is told apart from one
    // that announces an unchanged configuration.
    std::optional<AppConfig> panelCopy;
    makeState();
    // Connected before start(), which is why startState() is not used: the folder is chosen during
    // the load and its signal would otherwise be missed.
    QObject::connect(state.get(), &StageSession::configChanged,
                     [&] { panelCopy = state->config(); });
    state->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->notes().notesPath().has_value(); }, 5000));
    ASSERT_TRUE(state->config().padFolder.has_value());
    ASSERT_TRUE(panelCopy.has_value());
    EXPECT_EQ(*panelCopy, state->config());

    AppConfig faster = *panelCopy;
    faster.bpm = 133;
    // The panel's copy comes back whole with a new tempo. The saved song keeps its folder because
    // the copy had received the one chosen at load.
    state->applyPanelConfig(faster);
    state->saveNewSong("Song");
    EXPECT_EQ(songAt(0)->config.padFolder, "Pad #0 Default");
}

// A tap is shown and then taken by the click, as a typed tempo is; the series goes on through
// other tempo changes, and a tempo set directly is brought into range.
TEST_F(StageSessionTest, TapsAndSetTempoReachTheClick) {
    startState();
    std::int64_t nowMicros = 0;
    // The clock reads the local variable, so a press happens at whatever time was set just before
    // it.
    state->setTapClock([&] { return nowMicros; });
    QSignalSpy shown(state.get(), &StageSession::configChanged);
    // Presses 500,000 microseconds apart make 60,000,000 / 500,000 = 120 a minute. The first press
    // has no interval yet and gives no tempo, so three presses bring two signals.
    for (const std::int64_t at : {0, 500'000, 1'000'000}) {
        nowMicros = at;
        state->perform(stage_command::Tap{});
    }
    EXPECT_EQ(state->config().bpm, 120);
    EXPECT_EQ(services->metronome().bpm(), 120);
    EXPECT_EQ(shown.count(), 2) << "each tempo tapped is shown once, as the click takes it";
    state->applyPanelConfig(state->config().copyWith({.bpm = 90}));
    // Half a second after the third press, so the series gives 120 again. Had the change to 90
    // ended it, this press would have been a first one and the tempo would have stayed at 90.
    nowMicros = 1'500'000;
    state->perform(stage_command::Tap{});
    EXPECT_EQ(state->config().bpm, 120) << "the fourth press of the same series";

    // Above the range, so it is brought down to 240 in both the record and the click.
    state->perform(stage_command::SetTempo{300});
    EXPECT_EQ(state->config().bpm, 240);
    EXPECT_EQ(services->metronome().bpm(), 240);
    state->perform(stage_command::SetTempo{97});
    EXPECT_EQ(services->metronome().bpm(), 97);
}

// Before any song or control is touched, the first click and the first pad sound at the tempo
// and levels the panels show, not at the services' own defaults.
TEST_F(StageSessionTest, TheFirstPressSoundsWhatThePanelsShow) {
    startState();
    // A reference to the session's own record, so the services are compared with what it holds and
    // not with numbers written here.
    const AppConfig& shown = state->config();
    EXPECT_EQ(services->metronome().bpm(), shown.bpm);
    EXPECT_DOUBLE_EQ(
        services->metronome().clickLevel(),
        static_cast<double>(shown.metVol) / 100.0 * static_cast<double>(shown.masterVol) / 100.0);
    EXPECT_DOUBLE_EQ(services->pad().volume(), static_cast<double>(shown.padVol) / 100.0);
    EXPECT_DOUBLE_EQ(engine->globalVolume(), static_cast<double>(shown.masterVol) / 100.0);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// What a song sends to the band's gear is stored with it and survives the edits that replace it.
TEST_F(StageSessionTest, ASongsMidiMessagesAreStoredAndKeptThroughItsEdits) {
    SetlistStorage(store).save({SetlistSong{"a", "One", AppConfig{}}});
    startState();
    MidiOutMessage organ;
    organ.number = 19;
    organ.bankMsb = 1;
    // Six messages go in and the list is cut to four when it is set, before it reaches the store.
    state->setlist().setSongMidiOut(state->setlist().songAt(0),
                                    std::vector<MidiOutMessage>(6, organ));
    ASSERT_EQ(storedSongs().at(0).midiOut.size(), 4U) << "four at most";
    state->setlist().renameSong(state->setlist().songAt(0), "Uno");
    // The song is fetched again for this edit because the rename has put another one in its place.
    // Both edits must carry the messages over, although neither is given them.
    state->updateSong(state->setlist().songAt(0));
    EXPECT_EQ(storedSongs().at(0).name, "Uno");
    EXPECT_EQ(storedSongs().at(0).midiOut, std::vector<MidiOutMessage>(4, organ));
    // A new song can bring its messages with it and is stored with them in one step.
    state->saveNewSong("Two", {organ});
    EXPECT_EQ(storedSongs().at(1).midiOut, std::vector<MidiOutMessage>{organ});
}

}  // namespace
}  // namespace velmora
