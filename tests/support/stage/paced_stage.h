#pragma once

#include <memory>

#include "audio/audio_engine.h"
#include "platform/preferences_store.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "session/stage_services.h"
#include "session/stage_session.h"
#include "stage/stage.h"
#include "support/audio/paced_backend.h"

namespace velmora::test {

// The program's stage as the host builds it, playing on a card that keeps real time: the
// engine, the click as one of its sources, the services and the stage with its session and
// every input and output, over `store`. Started: the stream plays and the setlist is loading.
class PacedStage {
  public:
    // `skewPpm`, `delaySeconds`: the card's clock against the steady clock and its output's
    // delay (PacedBackend).
    explicit PacedStage(PreferencesStore& store, double skewPpm = 0.0,
                        double delaySeconds = PacedBackend::kDelaySeconds);
    ~PacedStage();
    PacedStage(const PacedStage&) = delete;
    PacedStage& operator=(const PacedStage&) = delete;

    // Frame `frame` of the stream reaches the listener, in steady-clock microseconds.
    std::uint64_t heardMicroseconds(std::uint64_t frame) const;

    PacedBackend* card;  // owned by the engine
    AudioEngine engine;
    AudioController audio;
    ClickGenerator generator;
    StageServices services;
    Stage stage;
    StageSession& state;
    StageMidiOut* midiOut;
    StageLink* link;
    StageRemote* remote;
};

}  // namespace velmora::test
