#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// Something the engine noticed about its stream that the program should hear of. Produced on
// the UI thread by AudioEngine::checkStream and taken with AudioEngine::takeEvent.
struct EngineEvent {
    enum class Kind : std::uint8_t {
        streamStopped,    // detail: the reason; the voices wait for the stream to come back
        streamResumed,    // deviceId: where it plays again
        underruns,        // count: dropouts since the stream opened
        realtimeRefused,  // detail: why the audio thread runs at normal priority
        bufferGrown,      // count: the output's buffering now, in ms, grown after an underrun
    };

    Kind kind = Kind::streamStopped;
    std::string detail;
    std::uint64_t count = 0;
    int deviceId = -1;
};

}  // namespace velmora
