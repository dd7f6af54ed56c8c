/*
 * Turns incoming MIDI messages into calls on the main screen's controller. Each message is first
 * offered to the mapping as a lesson; only one that is not taken is interpreted as an action or a
 * song position. A changed channel or trigger is written to the preferences as JSON and then
 * announced, while starting or cancelling a lesson is announced without a write.
 */
#include "screens/midi_control.h"

#include "platform/debug_log.h"
#include "platform/preferences_store.h"
#include "screens/home_screen_state.h"

namespace velmora {

MidiControl::MidiControl(HomeScreenState& state, PreferencesStore& store,
                         MetronomePanelState::Clock tapClock, QObject* parent)
    : QObject(parent), m_state(state), m_store(store), m_taps(std::move(tapClock)) {
    // Restored before the input is connected and given its port, so the first message already
    // meets the taught pedals.
    if (const auto mapping = m_store.text(kMappingKey))
        m_mapping = MidiMapping::fromJson(mapping->toStdString());
    connect(&m_input, &MidiInput::received, this, &MidiControl::handle);
    m_input.setChoice(m_store.text(kPortKey).value_or(QString()));
}

void MidiControl::choosePort(const QString& port) {
    m_input.setChoice(port);
    QString error;
    // A failed write is only logged; the port stays chosen for this run.
    if (!m_store.setText(kPortKey, port, &error))
        logDebug(QStringLiteral("[MIDI] Port choice not saved: ") + error);
}

void MidiControl::chooseChannel(int channel) {
    m_mapping.setChannel(channel);
    saveMapping();
}

void MidiControl::learn(MidiAction action) {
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
    // A message taken as a lesson stops here, otherwise the pedal being taught would also set off
    // its action.
    if (m_mapping.offerForLearning(message)) {
        saveMapping();
        return;
    }
    const MidiMapping::Outcome outcome = m_mapping.interpret(message);
    if (outcome.action) act(*outcome.action);
    if (outcome.songIndex) m_state.recallSongAt(*outcome.songIndex);
}

void MidiControl::act(MidiAction action) {
    switch (action) {
        case MidiAction::nextSong:
            m_state.nextSong();
            break;
        case MidiAction::previousSong:
            m_state.prevSong();
            break;
        case MidiAction::toggleClick:
            m_state.toggleMetronome();
            break;
        case MidiAction::stopAll:
            m_state.stopAll();
            break;
        case MidiAction::tapTempo:
            // A tap that yields no tempo leaves the configuration and the click alone.
            if (const std::optional<std::int64_t> bpm = m_taps.handleTap()) {
                // As the TAP key does: the tempo shows, then the click takes it.
                AppConfig config = m_state.config();
                config.bpm = *bpm;
                m_state.applyMetronomeConfig(config);
                m_state.applyTappedBpm(static_cast<int>(*bpm));
            }
            break;
    }
}

}  // namespace velmora
