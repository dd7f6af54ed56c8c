#pragma once

namespace velmora {

// The system's audio libraries print what they meet while probing for devices ("cannot find
// card '0'", "jack server is not running") straight to the terminal, dozens of lines at every
// start. None of it concerns the musician: a device that fails to open is reported by the
// engine in its own words, and dropouts are counted from the stream itself.
class AudioSystemMessages {
  public:
    // Sends those libraries' messages nowhere. Call before the audio system starts; any thread.
    static void keepOffTerminal() noexcept;
};

}  // namespace velmora
