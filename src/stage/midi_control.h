#pragma once

#include <QObject>
#include <QString>

#include "services/midi/midi_input.h"
#include "services/midi/midi_mapping.h"

namespace velmora {

class StageSession;
class PreferencesStore;

// Hands-free control of the main screen from MIDI pedals and controllers: a program change
// recalls its song, a taught pedal steps through the setlist, starts or stops the click, stops
// everything or taps the tempo. The port, the channel and what each pedal was taught are kept
// in the preferences ("midi_port", "midi_mapping"). Off until a port is chosen. UI thread.
class MidiControl : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kPortKey = "midi_port";
    static constexpr const char* kMappingKey = "midi_mapping";

    MidiControl(StageSession& session, PreferencesStore& store, QObject* parent = nullptr);

    MidiInput& input() { return m_input; }
    const MidiMapping& mapping() const { return m_mapping; }

    // Empty: off; MidiInput::kAllPorts; or a port's name. Remembered.
    // Listens on the ports stored; on none when the choice is off.
    void start();
    void choosePort(const QString& port);
    void chooseChannel(int channel);
    void learn(MidiAction action);
    void cancelLearning();
    void clear(MidiAction action);

    // What one message does, in the order messages arrived.
    void handle(const MidiMessage& message);

  signals:
    // Every message heard, whatever it did: the activity lamp flashes.
    void activity();
    // The channel, a trigger or the learning state changed.
    void mappingChanged();

  private:
    void act(MidiAction action);
    void saveMapping();

    StageSession& m_session;
    PreferencesStore& m_store;
    MidiInput m_input;
    MidiMapping m_mapping;
};

}  // namespace velmora
