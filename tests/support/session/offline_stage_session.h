#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "platform/preferences_store.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "session/setlist_session.h"
#include "session/stage_services.h"
#include "session/stage_session.h"
#include "support/session/temp_home.h"

namespace velmora::test {

// A stage session over an engine that renders only when a test asks, in a home folder of its
// own. The click generator is always detached before it goes, so a test that attached it and
// then failed leaves the engine no pointer to a destroyed source.
class OfflineStageSession : public ::testing::Test {
  protected:
    OfflineStageSession();
    ~OfflineStageSession() override;

    // The services and the session over this engine and store, not yet started; the click
    // through `click` when given, else through `generator`.
    void makeState(ClickGeneratorCommands* click = nullptr);

    TempHome home;
    PreferencesStore store;
    OfflineBackend* backend;  // owned by the engine
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<AudioController> audio;
    ClickGenerator generator;
    std::unique_ptr<StageServices> services;
    std::unique_ptr<StageSession> state;
};

}  // namespace velmora::test
