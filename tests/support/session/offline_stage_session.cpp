/*
 * Builds the fixture from the backend up to the session, and takes it down from the top.
 */
#include "support/session/offline_stage_session.h"

namespace velmora::test {

OfflineStageSession::OfflineStageSession()
    : backend(new OfflineBackend()),
      engine(std::make_unique<AudioEngine>(std::unique_ptr<AudioBackend>(backend))),
      audio(std::make_unique<AudioController>(*engine)) {}

OfflineStageSession::~OfflineStageSession() {
    // The session holds on to the services it was built over, so it goes before them.
    state.reset();
    services.reset();
    engine->detachSource(&generator);
}

void OfflineStageSession::makeState(ClickGeneratorCommands* click) {
    services = std::make_unique<StageServices>(*audio, click ? click : &generator, store);
    state = std::make_unique<StageSession>(*services);
}

}  // namespace velmora::test
