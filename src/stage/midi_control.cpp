/*
 * Turns incoming MIDI messages into stage commands. Each message reaches handle(), where an action
 * being taught may take it first; otherwise the mapping interprets it and the session performs the
 * result. The mapping is read from the store on construction, while the port is chosen only in
 * start(). A changed channel or trigger is stored at once and then announced.
 */
#include "stage/midi_control.h"

#include "platform/debug_log.h"
#include "platform/preferences_store.h"
#include "session/stage_session.h"

namespace velmora {

MidiControl::MidiControl(StageSession& session, PreferencesStore& store, QObject* parent)
    : QObject(parent), m_session(session), m_store(store) {
    if (const auto mapping = m_store.text(kMappingKey))
        m_mapping = MidiMapping::fromJson(mapping->toStdString());
    connect(&m_input, &MidiInput::received, this, &MidiControl::handle);
}

void MidiControl::start() {
    // With nothing stored the choice is empty, which keeps the input off.
    m_input.setChoice(m_store.text(kPortKey).value_or(QString()));
}

void MidiControl::choosePort(const QString& port) {
    // The port is taken before it is stored, so a failed save is only logged and the choice holds
    // for this run.
    m_input.setChoice(port);
    QString error;
    if (!m_store.setText(kPortKey, port, &error))
        logDebug(QStringLiteral("[MIDI] Port choice not saved: ") + error);
}

void MidiControl::chooseChannel(int channel) {
    m_mapping.setChannel(channel);
    saveMapping();
}

void MidiControl::learn(MidiAction action) {
    // Only the learning state changes here, so nothing is stored until handle() offers a message
    // that is taken.
    m_mapping.learn(action);
    emit mappingChanged();
}

void MidiControl::cancelLearning() {
    m_mapping.cancelLearning();
    emit mappingChanged();
}

void MidiControl::clear(MidiAction action) {
    m_mapping.setTrigger(action, std::nullopt);
    saveMapping();
}

void MidiControl::saveMapping() {
    QString error;
    if (!m_store.setText(kMappingKey, QString::fromStdString(m_mapping.toJson()), &error))
        logDebug(QStringLiteral("[MIDI] Pedal set-up not saved: ") + error);
    emit mappingChanged();
}

void MidiControl::handle(const MidiMessage& message) {
    emit activity();
    if (m_mapping.offerForLearning(message)) {
        // The message that teaches a pedal ends here, so teaching it does not also set off its
        // action.
        saveMapping();
        return;
    }
    const MidiMapping::Outcome outcome = m_mapping.interpret(message);
    if (outcome.action) act(*outcome.action);
    if (outcome.songIndex) m_session.perform(stage_command::SelectSong{*outcome.songIndex});
}

void MidiControl::act(MidiAction action) {
    switch (action) {
        case MidiAction::nextSong:
            m_session.perform(stage_command::NextSong{});
            break;
        case MidiAction::previousSong:
            m_session.perform(stage_command::PreviousSong{});
            break;
        case MidiAction::toggleClick:
            m_session.perform(stage_command::ToggleClick{});
            break;
        case MidiAction::stopAll:
            m_session.perform(stage_command::StopAll{});
            break;
        case MidiAction::tapTempo:
            m_session.perform(stage_command::Tap{});
            break;
        case MidiAction::nextSection:
            m_session.perform(stage_command::NextSection{});
            break;
        case MidiAction::restartSection:
            m_session.perform(stage_command::RestartSection{});
            break;
    }
}

}  // namespace velmora
