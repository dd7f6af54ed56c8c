#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>

#include "audio/decoded_audio.h"
#include "audio/loop_crossfade.h"
#include "audio/pitch_estimator.h"

namespace velmora {

// One key of a pad pack made into a library loop.
struct PreparedKey {
    SampleBuffer loop;  // interleaved stereo at kSampleRate, at the library's loudness
    double fileSeconds = 0.0;
    double loopStartSeconds = 0.0;  // where in the file the loop was taken
    double loopSeconds = 0.0;
    double sourceRmsDb = 0.0;  // the taken stretch before the level was matched
    double rmsDb = 0.0;        // the loop as stored
    std::optional<PitchEstimate> pitch;
    SeamMeasures seam;
};

// Reads the steady middle of a long pad recording and makes a seamless loop of it. Only the
// stretch needed is decoded (seeking past the rest), so a 15-minute file costs about a minute
// of samples. Any thread; blocking. Throws PadImportError with the musician's message.
class PadKeyPreparer {
  public:
    static constexpr std::uint32_t kSampleRate = 44100;  // the library's rate
    // A long file loops from 60 s to 120 s, past any swell at its start.
    static constexpr double kLoopStartSeconds = 60.0;
    static constexpr double kLoopSeconds = 60.0;
    static constexpr double kFadeSeconds = 3.0;
    // A shorter file loops over its middle 80 % (its attack and release left out), down to this.
    static constexpr double kShortFileUsedShare = 0.8;
    static constexpr double kMinLoopSeconds = 10.0;
    static constexpr double kMinFileSeconds =
        (kMinLoopSeconds + kFadeSeconds) / kShortFileUsedShare;
    // The longest period the seam search lines up (a 20 Hz bass).
    static constexpr double kSeamSearchSeconds = 0.05;
    // Peaks above this after the level is matched would clip once encoded.
    static constexpr double kPeakCeiling = 0.97;

    // `displayName` names the file in messages. `targetRmsDb` is the built-in timbres' level.
    static PreparedKey prepare(const QString& path, const QString& displayName, int pitchClass,
                               double targetRmsDb, const std::atomic<bool>& cancelled);
};

}  // namespace velmora
