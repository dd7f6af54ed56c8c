#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

// Reads the wall clock; injectable so identifiers can be checked.
struct SongClock {
    std::function<std::int64_t()> millisecondsSinceEpoch;
    std::function<std::int64_t()> microsecondsSinceEpoch;

    static SongClock system();
};

// A new song identifier: the time in milliseconds in lower-case base 36, followed by the time in
// microseconds modulo 10000 as four decimal digits. The clock is read once for each half.
std::string makeSongId(const SongClock& clock);

}  // namespace velmora
