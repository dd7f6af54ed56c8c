#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "platform/preferences_store.h"
#include "screens/home_screen_state.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "support/temp_home.h"

namespace velmora::test {

// The home screen's controller over an engine that renders only when a test asks, in a home
// folder of its own. The click generator is always detached before it goes, so a test that
// attached it and then failed leaves the engine no pointer to a destroyed source.
class OfflineHomeScreen : public ::testing::Test {
  protected:
    OfflineHomeScreen();
    ~OfflineHomeScreen() override;

    // The controller over this engine and store, not yet started.
    void makeState();

    TempHome home;
    PreferencesStore store;
    OfflineBackend* backend;  // owned by the engine
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<AudioController> audio;
    ClickGenerator generator;
    std::unique_ptr<HomeScreenState> state;
};

}  // namespace velmora::test
