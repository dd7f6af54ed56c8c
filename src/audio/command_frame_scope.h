#pragma once

#include <cstdint>

#include "audio/audio_engine.h"

namespace velmora {

// Stamps every command sent to `engine` while it lives with stream frame `frame` (0: at once);
// the frame in force before comes back when it goes, even when a command threw.
class CommandFrameScope {
  public:
    CommandFrameScope(AudioEngine& engine, std::uint64_t frame)
        : m_engine(engine), m_previous(engine.commandFrame()) {
        engine.setCommandFrame(frame);
    }
    ~CommandFrameScope() { m_engine.setCommandFrame(m_previous); }
    CommandFrameScope(const CommandFrameScope&) = delete;
    CommandFrameScope& operator=(const CommandFrameScope&) = delete;

  private:
    AudioEngine& m_engine;
    std::uint64_t m_previous;
};

}  // namespace velmora
