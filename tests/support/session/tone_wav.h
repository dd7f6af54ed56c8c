#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace velmora::test {

// A stereo sine of `frequency` Hz, `seconds` long, as a 16-bit 44.1 kHz WAV file at `path`
// (folders made as needed); the decoder reads it whatever the file is called. Its peak is
// 8000 / 32768. False when it cannot be written.
bool writeToneWav(const QString& path, double frequency, double seconds);

// Interleaved stereo `samples` as a 32-bit float WAV file at `rate` Hz, exactly as given, so a
// test reads each frame's gain straight from the mix (folders made as needed). False when it
// cannot be written.
bool writeFloatWav(const QString& path, const std::vector<float>& samples,
                   std::uint32_t rate = 44100);

}  // namespace velmora::test
