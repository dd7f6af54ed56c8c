#pragma once

#include <memory>

#include "audio/audio_engine.h"
#include "platform/preferences_store.h"
#include "services/audio_controller.h"
#include "services/click_generator.h"
#include "session/stage_midi_out.h"
#include "session/stage_services.h"
#include "session/stage_session.h"
#include "support/paced_backend.h"

namespace velmora::test {

// The program's stage as the host builds it, playing on a card that keeps real time: the
// engine, the click as one of its sources, the services, the session and its MIDI out, over
// `store`. Started: the stream plays and the setlist is loaded.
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
    StageSession state;
    std::unique_ptr<StageMidiOut> midiOut;
};

}  // namespace velmora::test
