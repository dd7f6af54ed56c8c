#pragma once

#include <rtmidi/RtMidi.h>

#include <QString>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_system_messages.h"
#include "platform/debug_log.h"

namespace velmora {

// How the system's MIDI ports are reached and named, the same for what Velmora listens to and
// what it sends to: the ALSA sequencer and JACK, each port as "ALSA: name" or "JACK: name",
// ALSA's client and port numbers left out (they change with the order devices are plugged in,
// and a remembered choice must outlive that), and identical devices told apart by a number:
// "Pedal", "Pedal (2)". Only the MIDI services' sources include this header. UI thread.
class MidiPortNaming {
  public:
    static QString prefix(RtMidi::Api api);
    static QString stable(RtMidi::Api api, const std::string& raw);
    // The name of the next port of one listing, in the order the system lists them.
    QString next(RtMidi::Api api, const std::string& raw);

    // A system that is not running (no JACK server, no sequencer) is simply one without ports.
    static void ignoreError(RtMidiError::Type, const std::string&, void*) {}

    // ALSA and JACK (or only `onlyApi`), each with a client of type `Client` (RtMidiIn or
    // RtMidiOut) to list its ports; a system that cannot be reached is said once in the debug
    // log, with `purpose`.
    template <typename Client>
    static std::vector<std::pair<RtMidi::Api, std::unique_ptr<Client>>> listers(
        const std::string& clientName, const QString& purpose,
        RtMidi::Api onlyApi = RtMidi::UNSPECIFIED) {
        // ALSA and JACK print their probing to the terminal; the debug line says it better.
        AudioSystemMessages::keepOffTerminal();
        std::vector<std::pair<RtMidi::Api, std::unique_ptr<Client>>> found;
        std::vector<RtMidi::Api> apis;
        RtMidi::getCompiledApi(apis);
        for (RtMidi::Api api : apis) {
            if (api != RtMidi::LINUX_ALSA && api != RtMidi::UNIX_JACK) continue;
            if (onlyApi != RtMidi::UNSPECIFIED && api != onlyApi) continue;
            try {
                auto lister = std::make_unique<Client>(api, clientName);
                lister->setErrorCallback(&MidiPortNaming::ignoreError, nullptr);
                found.emplace_back(api, std::move(lister));
            } catch (const RtMidiError& error) {
                logDebug(QStringLiteral("[MIDI] %1 unavailable%2: %3")
                             .arg(prefix(api).chopped(2), purpose,
                                  QString::fromStdString(error.what())));
            }
        }
        return found;
    }

  private:
    std::map<QString, int> m_seen;
};

}  // namespace velmora
