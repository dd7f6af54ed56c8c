/*
 * Sends queued MIDI messages to one output port from a dedicated thread, while a timer keeps
 * matching the chosen port name against the ports now listed. setPort stores the choice and starts
 * the timer, and rescan then drives openPort and closePort, which swap the sink in m_out. sendAt
 * keeps the queue sorted by moment and run takes messages from its front. The queue, the sink, the
 * counters and the stop flag are shared under m_mutex; the port names and listers belong to the
 * scanning side and are used without it.
 */
#include "services/midi_output.h"

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <map>

#include "audio/realtime_scheduling.h"
#include "platform/debug_log.h"
#include "services/jack_midi_sink.h"
#include "services/midi_port_naming.h"
#include "services/midi_sink.h"

namespace velmora {
namespace {

const std::string kClientName = "Velmora";
const std::string kOutPortName = "Velmora MIDI out";

// Bytes of the message a status byte begins.
std::size_t messageLength(std::uint8_t status) {
    constexpr std::uint8_t kSongPosition = 0xF2;
    constexpr std::uint8_t kTimeCodeQuarter = 0xF1;
    constexpr std::uint8_t kSongSelect = 0xF3;
    if (status == kSongPosition) return 3;
    if (status == kTimeCodeQuarter || status == kSongSelect) return 2;
    // Tested before the channel mask below, since these statuses carry no channel: 0xF8, a clock
    // pulse, is one byte.
    if (status >= 0xF0) return 1;
    const std::uint8_t kind = status & 0xF0;
    // The low four bits are the channel: 0xC5 masks to 0xC0 (program change, 2 bytes), 0x93 to
    // 0x90 (note on, 3 bytes).
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

// A port reached through RtMidi: each message goes out when the sending thread hands it over.
class RtMidiSink final : public MidiSink {
  public:
    explicit RtMidiSink(std::unique_ptr<RtMidiOut> out) : m_out(std::move(out)) {}
    void send(Clock::time_point, const std::uint8_t* bytes, std::size_t size) override {
        try {
            m_out->sendMessage(bytes, size);
        } catch (const RtMidiError&) {
            // The port vanished under us; the rescan says so and takes it again.
        }
    }

  private:
    std::unique_ptr<RtMidiOut> m_out;
};

}  // namespace

// A MIDI system and the client that lists its ports, kept from scan to scan. Sending uses a
// separate client made in openPort.
struct MidiOutput::System {
    RtMidi::Api api;
    std::unique_ptr<RtMidiOut> lister;
};

MidiOutput::MidiOutput(QObject* parent) : QObject(parent) {
    m_rescan.setInterval(kRescanMs);
    connect(&m_rescan, &QTimer::timeout, this, &MidiOutput::rescan);
    m_thread = std::thread([this] { run(); });
}

MidiOutput::~MidiOutput() {
    {
        // Set under the lock so run() cannot test the flag, miss the notification and then sleep
        // on.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Joined before the sink goes, because run() reads m_out. Messages still queued are not sent.
    m_thread.join();
    m_out.reset();
    m_systems.clear();
}

void MidiOutput::setPort(const QString& port) {
    m_port = port;
    if (m_port.isEmpty()) {
        m_rescan.stop();
        closePort({});
        return;
    }
    // rescan opens a port only while m_openName is empty, so a switch has to close the old one
    // first; the empty reason keeps it out of the log.
    if (!m_openName.isEmpty() && m_openName != m_port) closePort({});
    m_rescan.start();
    rescan();
}

void MidiOutput::rescan() {
    if (m_systems.empty()) {
        for (auto& [api, lister] :
             MidiPortNaming::listers<RtMidiOut>(kClientName, QStringLiteral(" for output")))
            m_systems.push_back(std::make_unique<System>(System{api, std::move(lister)}));
    }
    QStringList found;
    bool chosenListed = false;
    for (auto& system : m_systems) {
        try {
            MidiPortNaming naming;
            const unsigned count = system->lister->getPortCount();
            for (unsigned i = 0; i < count; ++i) {
                const std::string raw = system->lister->getPortName(i);
                // Our own input port is no destination for what we send.
                if (raw.find("Velmora") != std::string::npos) continue;
                const QString name = naming.next(system->api, raw);
                found.push_back(name);
                // With no port chosen the scan still collects names for ports() but opens nothing.
                if (name != m_port || m_port.isEmpty()) continue;
                chosenListed = true;
                // Listed under the same name but numbered anew: the device went and came back.
                if (!m_openName.isEmpty() && (m_openRaw != raw || !openStillConnected()))
                    closePort(QStringLiteral("came back"));
                // Also reached right after the close above, so a returned device reopens in the
                // same pass. A failed open leaves m_openName empty, and the next scan tries again.
                if (m_openName.isEmpty()) openPort(*system, name, raw);
            }
        } catch (const RtMidiError&) {
            // A system that fails while listing offers no ports this time.
        }
    }
    // A listing that throws before it reaches the chosen port counts as absence too.
    if (!chosenListed && !m_openName.isEmpty()) closePort(QStringLiteral("gone"));
    if (found != m_ports) {
        // Stored before the signal, so a slot that calls ports() sees the new list.
        m_ports = found;
        emit portsChanged();
    }
}

bool MidiOutput::openStillConnected() {
    const std::lock_guard lock(m_mutex);
    return m_out && m_out->stillConnected();
}

void MidiOutput::openPort(System& system, const QString& name, const std::string& raw) {
    if (system.api == RtMidi::UNIX_JACK) {
        // Without a sink here, the same port is tried through RtMidi below.
        if (std::shared_ptr<MidiSink> jack = JackMidiSink::open(raw)) {
            {
                const std::lock_guard lock(m_mutex);
                m_out = std::move(jack);
            }
            m_openName = name;
            m_openRaw = raw;
            logDebug(QStringLiteral("[MIDI] Sending to ") + name);
            emit connectedChanged();
            return;
        }
    }
    try {
        auto out = std::make_unique<RtMidiOut>(system.api, kClientName);
        out->setErrorCallback(&MidiPortNaming::ignoreError, nullptr);
        const unsigned count = out->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            // The index is looked up again by raw name, as ports may have shifted since rescan
            // listed them. If none matches, nothing opens.
            if (out->getPortName(i) != raw) continue;
            out->openPort(i, kOutPortName);
            {
                // Only the pointer is set under the lock; the port was opened outside it, so
                // callers of sendAt do not wait for that.
                const std::lock_guard lock(m_mutex);
                m_out = std::make_shared<RtMidiSink>(std::move(out));
            }
            m_openName = name;
            m_openRaw = raw;
            logDebug(QStringLiteral("[MIDI] Sending to ") + name);
            emit connectedChanged();
            return;
        }
    } catch (const RtMidiError& error) {
        logDebug(QStringLiteral("[MIDI] Cannot send to %1: %2")
                     .arg(name, QString::fromStdString(error.what())));
    }
}

void MidiOutput::closePort(const QString& why) {
    if (m_openName.isEmpty()) return;
    std::shared_ptr<MidiSink> closing;
    {
        const std::lock_guard lock(m_mutex);
        // Moved to a local that outlives the lock, so the sink is not destroyed while m_mutex is
        // held. If run() is sending, its own copy keeps the sink alive until it finishes.
        closing = std::move(m_out);
        m_out.reset();
        // Otherwise messages meant for this port would go to the next one opened.
        m_pending.clear();
    }
    if (!why.isEmpty()) logDebug(QStringLiteral("[MIDI] Output port %1: %2").arg(why, m_openName));
    m_openName.clear();
    m_openRaw.clear();
    emit connectedChanged();
}

void MidiOutput::sendAt(Clock::time_point when, std::vector<std::uint8_t> bytes, Lane lane) {
    if (bytes.empty()) return;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_out) return;
        Pending pending{when, m_nextOrder++, lane, std::move(bytes)};
        // upper_bound places a newcomer behind equal moments: 20 added to 10, 20, 30 lands just
        // before 30.
        const auto later =
            std::upper_bound(m_pending.begin(), m_pending.end(), pending,
                             [](const Pending& a, const Pending& b) { return a.when < b.when; });
        m_pending.insert(later, std::move(pending));
    }
    // The newcomer may be due before the message run() is sleeping for, so it must work out its
    // wait again.
    m_wake.notify_one();
}

void MidiOutput::cancelPending(Lane lane) {
    const std::lock_guard lock(m_mutex);
    // A message run() has already taken is out of reach and still goes out. No wake is needed:
    // run() wakes at the old moment and looks at the queue afresh.
    std::erase_if(m_pending, [lane](const Pending& pending) { return pending.lane == lane; });
}

MidiOutput::Clock::duration MidiOutput::lead() const {
    const std::lock_guard lock(m_mutex);
    return m_out ? m_out->lead() : Clock::duration::zero();
}

std::uint64_t MidiOutput::sent() const {
    const std::lock_guard lock(m_mutex);
    return m_sent;
}

// The sending thread: sleeps until the earliest message is due, then sends everything due.
void MidiOutput::run() {
    // A clock pulse woken late by busy programs is a receiver's tempo wobbling; where the
    // system allows, wake like the audio thread does, just below it.
    if (const int priority = RealtimeScheduling::audioPriority(); priority > 1)
        RealtimeScheduling::raiseCallingThread(priority - 1);
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stopping) return;
        if (m_pending.empty()) {
            m_wake.wait(lock);
            continue;
        }
        // A sink that places messages on their moment itself takes them ahead of it.
        const Clock::time_point due =
            m_pending.front().when - (m_out ? m_out->lead() : Clock::duration::zero());
        // With a message for 100 ms and a lead of 20 ms, due is 80 ms.
        if (Clock::now() < due) {
            m_wake.wait_until(lock, due);
            // The wait can end early through a new message, a stop or a spurious wake, so
            // everything is tested again.
            continue;
        }
        Pending next = std::move(m_pending.front());
        m_pending.pop_front();
        // This copy keeps the sink alive through the unlocked send, even if closePort empties
        // m_out meanwhile.
        const std::shared_ptr<MidiSink> out = m_out;
        lock.unlock();
        if (out) {
            // One message at a time: a port takes whole messages.
            std::size_t at = 0;
            while (at < next.bytes.size()) {
                const std::size_t length = messageLength(next.bytes[at]);
                // Bytes C0 05 90 3C 64 go out as C0 05, then 90 3C 64. The minimum keeps a cut-off
                // last message from reading past the end.
                const std::size_t end = std::min(next.bytes.size(), at + length);
                out->send(next.when, next.bytes.data() + at, end - at);
                at = end;
            }
        }
        lock.lock();
        // Counts queue entries, not messages: an entry holding three adds one.
        if (out) ++m_sent;
    }
}

}  // namespace velmora
