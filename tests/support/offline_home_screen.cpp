/*
 * Wires an offline backend, engine and controller together for each home screen test, and takes
 * them apart in a fixed order.
 */
#include "support/offline_home_screen.h"

namespace velmora::test {

// Relies on the member order in the class: `backend` must be set before `engine` takes ownership
// of it.
OfflineHomeScreen::OfflineHomeScreen()
    : backend(new OfflineBackend()),
      engine(std::make_unique<AudioEngine>(std::unique_ptr<AudioBackend>(backend))),
      audio(std::make_unique<AudioController>(*engine)) {}

OfflineHomeScreen::~OfflineHomeScreen() {
    // The state was given the generator's address, so it goes before the generator is detached.
    state.reset();
    engine->detachSource(&generator);
}

void OfflineHomeScreen::makeState() {
    state = std::make_unique<HomeScreenState>(*audio, &generator, store);
}

}  // namespace velmora::test
