/*
 * Sends a recalled song's MIDI messages at the moment its bar line is heard, and runs an optional
 * MIDI clock off the click generator through the same output. The constructor only wires the
 * signals and builds the parts; start() then applies the stored clock option and port. Later
 * choices take effect first and are stored afterwards. Song messages travel in a lane of their
 * own, so a newer recall can withdraw those still waiting.
 */
#include "stage/stage_midi_out.h"

#include <algorithm>
#include <chrono>

#include "audio/audio_engine.h"
#include "audio/heard_timeline.h"
#include "platform/debug_log.h"
#include "platform/preferences_store.h"
#include "services/audio_controller.h"
#include "services/metronome_service.h"
#include "services/midi/midi_clock.h"
#include "services/midi/midi_output.h"
#include "session/stage_services.h"
#include "session/stage_session.h"

namespace velmora {
namespace {

// When stream frame `frame` reaches the listener; a frame already heard (or an output that
// tells nothing) at once.
MidiOutput::Clock::time_point heardAt(HeardTimeline& heard, std::uint64_t frame) {
    // The later of the two moments wins: a frame heard 5 ms ago gives now, one due in 40 ms gives
    // that moment. The nanoseconds are taken as time since the epoch of MidiOutput::Clock.
    const auto now = MidiOutput::Clock::now();
    const std::optional<HeardTimeline::Nanos> ns = heard.steadyAt(frame);
    if (!ns) return now;
    return std::max(now, MidiOutput::Clock::time_point(std::chrono::nanoseconds(*ns)));
}

}  // namespace

StageMidiOut::StageMidiOut(StageSession& session, StageServices& services, QObject* parent)
    : QObject(parent),
      m_store(services.preferences()),
      m_heard(services.audio().engine().heardTimeline()),
      m_output(std::make_unique<MidiOutput>()) {
    connect(&session, &StageSession::songRecalled, this, &StageMidiOut::songRecalled);
    connect(m_output.get(), &MidiOutput::connectedChanged, this, &StageMidiOut::changed);
    connect(m_output.get(), &MidiOutput::portsChanged, this, &StageMidiOut::changed);
    // Without a click generator m_midiClock stays null, so its users test it first.
    if (ClickGeneratorCommands* generator = services.clickGenerator()) {
        MetronomeService& metronome = services.metronome();
        // Read afresh at each call, so tempo and click unit are the current ones. With MIDI's 24
        // clocks to a quarter and two clicks per quarter, each click spans 12 clocks.
        m_midiClock = std::make_unique<MidiClock>(*m_output, *generator, &m_heard, [&metronome] {
            // The shown tempo counts quarter notes; eighth-note clicks come twice as often.
            return MidiClock::Tempo{metronome.exactTempo(),
                                    MidiClock::kClocksPerQuarter / metronome.clicksPerQuarter()};
        });
    }
}

void StageMidiOut::start() {
    if (m_midiClock)
        m_midiClock->setEnabled(m_store.boolean(QString::fromLatin1(kClockKey)).value_or(false));
    m_output->setPort(m_store.text(QString::fromLatin1(kPortKey)).value_or(QString()));
}

StageMidiOut::~StageMidiOut() {
    // The clock queues into the output: it goes first.
    m_midiClock.reset();
}

bool StageMidiOut::clockOut() const {
    return m_midiClock && m_midiClock->enabled();
}

void StageMidiOut::choosePort(const QString& port) {
    m_output->setPort(port);
    QString error;
    // A failed save is only logged: the port is already in use for this run.
    if (!m_store.setText(QString::fromLatin1(kPortKey), port, &error))
        logDebug(QStringLiteral("[MIDI] Output port choice not saved: ") + error);
    emit changed();
}

void StageMidiOut::chooseClockOut(bool on) {
    if (m_midiClock) m_midiClock->setEnabled(on);
    QString error;
    if (!m_store.setBoolean(QString::fromLatin1(kClockKey), on, &error))
        logDebug(QStringLiteral("[MIDI] Clock choice not saved: ") + error);
    emit changed();
}

void StageMidiOut::songRecalled(const SongRef& song, std::optional<std::uint64_t> barLine) {
    // Only the last song recalled for a bar line speaks there.
    m_output->cancelPending(MidiOutput::Lane::song);
    // Tested after the cancel above, so a song without messages still withdraws those of the song
    // recalled before it.
    if (!song || song->midiOut.empty()) return;
    const MidiOutput::Clock::time_point when =
        barLine ? heardAt(m_heard, *barLine) : MidiOutput::Clock::now();
    // The moment is worked out once, so all the song's messages share it and are queued in the
    // song's own order.
    for (const MidiOutMessage& message : song->midiOut)
        m_output->sendAt(when, message.bytes(), MidiOutput::Lane::song);
}

}  // namespace velmora
