#pragma once

#include <cstdint>
#include <string>

#include "decoded_audio.h"

namespace velmora {

// Decodes a whole file (MP3 without encoder delay or padding, WAV, OGG, FLAC, and whatever
// else libsndfile reads) into stereo float at `targetRate`: mono is doubled, extra channels are
// dropped, other rates are converted as a loop (targetRate 0 keeps the file's own rate),
// non-finite samples become silence and the rest is held within -8..8. Any thread (runs on a
// worker). Throws AudioEngineError with a readable reason for an unreadable, corrupt, empty,
// cut-short or overlong file, or one whose sample rate no recording uses.
// `path` is in the file system's own encoding.
DecodedAudio decodeAudioFile(const std::string& path, std::uint32_t targetRate);

}  // namespace velmora
