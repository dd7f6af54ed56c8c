/*
 * Wires a whole stage to a paced card and undoes the wiring in reverse: the generator gets its
 * timeline before the engine can render it, and loses it only after it is detached.
 */
#include "support/stage/paced_stage.h"

namespace velmora::test {

PacedStage::PacedStage(PreferencesStore& store, double skewPpm, double delaySeconds)
    : card(new PacedBackend(skewPpm, delaySeconds)),
      engine(std::unique_ptr<AudioBackend>(card)),
      audio(engine),
      services(audio, &generator, store),
      stage(services),
      state(stage.session()),
      midiOut(&stage.midiOut()),
      link(&stage.link()),
      remote(&stage.remote()) {
    generator.setHeardTimeline(&engine.heardTimeline());
    engine.attachSource(&generator);
    stage.start();
}

PacedStage::~PacedStage() {
    // The card's thread renders until the engine goes: the click leaves it first.
    engine.detachSource(&generator);
    generator.setHeardTimeline(nullptr);
}

std::uint64_t PacedStage::heardMicroseconds(std::uint64_t frame) const {
    // Whole microseconds, rounded down: 1999 ns become 1.
    return static_cast<std::uint64_t>(card->heardNanoseconds(frame) / 1000);
}

}  // namespace velmora::test
