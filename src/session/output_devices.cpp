/*
 * Keeps the device list, the device taken as playing and the width of its stream in step with the
 * engine, and passes that width on to pad and click. A refresh, a device change and a resumed
 * stream all place the outputs before `changed` is emitted, so a listener finds both sources
 * already told. What the engine throws ends in the debug log, and no signal follows.
 */
#include "session/output_devices.h"

#include <algorithm>
#include <exception>

#include "audio/audio_engine.h"
#include "platform/debug_log.h"
#include "services/audio_controller.h"
#include "services/metronome_service.h"
#include "services/pad_audio_service.h"

namespace velmora {

OutputDevices::OutputDevices(AudioController& audio, MetronomeService& metronome,
                             PadAudioService& pad, QObject* parent)
    : QObject(parent), m_engine(audio.engine()), m_metronome(metronome), m_pad(pad) {
    // A stream that comes back may have another width (the sound server's default output
    // changed meanwhile): each source goes where its stored choice says on what it now has.
    connect(&audio, &AudioController::streamResumed, this, [this] {
        placeOutputs();
        emit changed();
    });
}

int OutputDevices::outputCount() const {
    return m_engine.isInitialized() ? m_engine.outputChannelCount() : 2;
}

void OutputDevices::placeOutputs() {
    m_pad.setOutputCount(outputCount());
    m_metronome.setOutputCount(outputCount());
}

void OutputDevices::refresh() {
    if (!m_engine.isInitialized()) return;
    placeOutputs();
    try {
        // A throw here leaves the earlier list and current device as they were.
        m_devices = m_engine.listPlaybackDevices();
        if (m_devices.empty()) {
            m_current.reset();
        } else {
            // With A, B and C listed and B marked default, B is taken; with none marked, A.
            const auto chosen = std::find_if(m_devices.begin(), m_devices.end(),
                                             [](const PlaybackDevice& d) { return d.isDefault; });
            m_current = chosen != m_devices.end() ? *chosen : m_devices.front();
        }
        emit changed();
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[Audio] Error listing devices: ") +
                 QString::fromUtf8(error.what()));
    }
}

void OutputDevices::change(const PlaybackDevice& device, double masterGain) {
    if (!m_engine.isInitialized()) return;
    try {
        // Comes first: a throw here skips the rest, so `m_current` still names the old device.
        m_engine.changeDevice(device.id);
        m_engine.setGlobalVolume(masterGain);
        m_current = device;
        placeOutputs();
        emit changed();
    } catch (const std::exception& error) {
        logDebug(QStringLiteral("[Audio] Error changing device: ") +
                 QString::fromUtf8(error.what()));
    }
}

}  // namespace velmora
