#pragma once

#include <optional>

#include "audio_handles.h"
#include "pad_tone.h"

namespace velmora {

class AudioEngine;

// Where the pad sounds: the gain of each side, each 0 to 1, of an output pair (0: outputs 1+2).
struct PadRouting {
    double left = 1.0;
    double right = 1.0;
    int outputPair = 0;

    bool operator==(const PadRouting&) const = default;
};

// The pad as the audio core plays it: one looping voice at a time, with typed settings (volume,
// routing, tone). Every musical change is one engine command, so the audio thread applies it
// whole at a block boundary: a key starts already routed and filtered, a fader or knob move
// ramps, a fade-out stops on its last frame. UI thread only; the engine outlives the player.
//
// Errors: start throws AudioEngineError; the other members throw it when the engine refuses the
// command (its queue is full) and do nothing without a sounding voice.
class PadPlayer {
  public:
    static constexpr double kFadeSeconds = 0.35;

    explicit PadPlayer(AudioEngine& engine) : m_engine(engine) {}

    // Starts `sound` looping with the current settings; it becomes the pad's voice. A voice
    // still fading out carries on.
    // `follow`: a voice whose place in its loop the new one takes up (0: from the start).
    // `fadeInSeconds` above 0: the voice rises from silence to the pad's volume over that long.
    VoiceHandle start(SoundHandle sound, VoiceHandle follow = 0, double fadeInSeconds = 0.0);
    // The pad's voice fades out over `seconds` and stops on its last frame; the pad is silent
    // from then on.
    void fadeOut(double seconds = kFadeSeconds);
    // The pad's voice stops at once.
    void stop();

    // 0 to 1; non-finite values count as 0.
    void setVolume(double volume);
    void setRouting(const PadRouting& routing);
    void setTone(const PadTone& tone);

    // The voice most recently started and neither faded nor stopped since, whether or not the
    // engine still plays it.
    std::optional<VoiceHandle> voice() const { return m_voice; }
    double volume() const { return m_volume; }
    const PadRouting& routing() const { return m_routing; }
    const PadTone& tone() const { return m_tone; }

  private:
    bool sounding() const;

    AudioEngine& m_engine;
    std::optional<VoiceHandle> m_voice;
    double m_volume = 1.0;
    PadRouting m_routing;
    PadTone m_tone;
};

}  // namespace velmora
