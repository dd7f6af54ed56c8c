#pragma once

#include <optional>

#include "audio/audio_engine.h"

namespace velmora {

// A measuring knob, not a setting: the environment variable kVariable, "FRAMES/MILLISECONDS"
// (e.g. "256/5"), replaces the output buffering so the soak benchmark can compare buffer sizes
// on the real program without a rebuild. Unset or malformed: nothing (the engine's defaults).
class OutputBufferOverride {
  public:
    static constexpr const char* kVariable = "VELMORA_OUTPUT_BUFFER";
    static std::optional<EngineSettings> fromEnvironment();
};

}  // namespace velmora
