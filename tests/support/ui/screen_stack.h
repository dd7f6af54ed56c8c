#pragma once

#include <QWidget>
#include <memory>

#include "audio/audio_engine.h"
#include "desktop/app_context.h"
#include "platform/preferences_store.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "session/stage_services.h"
#include "stage/stage.h"
#include "support/session/temp_home.h"

namespace velmora {
class AudioBackend;
class HomeScreen;
}  // namespace velmora

namespace velmora::test {

// What the program builds under its screens, for suites that open them: a home folder of its
// own, the preferences, an engine over `backend`, the stage services and the stage, and the
// window with its context. Members in build order, so they go the other way round.
class ScreenStack {
  public:
    explicit ScreenStack(std::unique_ptr<AudioBackend> backend);
    virtual ~ScreenStack();
    ScreenStack(const ScreenStack&) = delete;
    ScreenStack& operator=(const ScreenStack&) = delete;

    // The click's beats come back as heard (a paced card): the generator renders on the card's
    // thread from now until the stack goes.
    void hearTheClick();
    // The main screen filling the window at 1280 x 800, shown, its greeting accepted if it
    // comes within two seconds.
    HomeScreen* openMainScreen();
    // The window, and the main screen in it, at `width` x `height`, laid out.
    void showAt(int width, int height);

    TempHome home;
    PreferencesStore store;
    AudioEngine engine;
    AudioController audio{engine};
    ClickGenerator generator;
    StageServices services{audio, &generator, store};
    Stage stage{services};
    QWidget window;
    AppContext context{&window, stage};
    HomeScreen* screen = nullptr;

  private:
    bool m_clickHeard = false;
};

}  // namespace velmora::test
