#pragma once

#include <QString>

namespace velmora::test {

// A stereo sine of `frequency` Hz, `seconds` long, as a 16-bit 44.1 kHz WAV file at `path`
// (folders made as needed); the decoder reads it whatever the file is called. Its peak is
// 8000 / 32768. False when it cannot be written.
bool writeToneWav(const QString& path, double frequency, double seconds);

}  // namespace velmora::test
