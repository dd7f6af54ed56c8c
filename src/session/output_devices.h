#pragma once

#include <QObject>
#include <optional>
#include <vector>

#include "audio/playback_device.h"

namespace velmora {

class AudioController;
class AudioEngine;
class MetronomeService;
class PadAudioService;

// The output devices the musician can play on, the one playing and how many outputs its stream
// has; pad and click are told that width so each plays where its channel is, or on the first
// pair when the device lacks it. Does not open or close the engine. UI thread only.
class OutputDevices : public QObject {
    Q_OBJECT
  public:
    OutputDevices(AudioController& audio, MetronomeService& metronome, PadAudioService& pad,
                  QObject* parent = nullptr);

    const std::vector<PlaybackDevice>& devices() const { return m_devices; }
    const std::optional<PlaybackDevice>& current() const { return m_current; }
    // Outputs of the stream playing; 2 while the engine is off.
    int outputCount() const;

    // Lists the devices again and takes the system's default (or the first) as the one playing.
    void refresh();
    // Plays on `device` from now on, at the master gain `masterGain` (0..1), which a new stream
    // would otherwise forget. A device that cannot be opened leaves the old one playing.
    void change(const PlaybackDevice& device, double masterGain);

  signals:
    // The list, the device playing or its width.
    void changed();

  private:
    void placeOutputs();

    AudioEngine& m_engine;
    MetronomeService& m_metronome;
    PadAudioService& m_pad;
    std::vector<PlaybackDevice> m_devices;
    std::optional<PlaybackDevice> m_current;
};

}  // namespace velmora
