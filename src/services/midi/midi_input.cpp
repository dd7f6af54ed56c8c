#include "services/midi/midi_input.h"

#include <rtmidi/RtMidi.h>

#include <algorithm>

#include "audio/lock_free_fifo.h"
#include "audio/realtime_section.h"

#include "platform/debug_log.h"
#include "services/midi/midi_port_naming.h"

namespace velmora {
namespace {

const std::string kClientName = "Velmora";
const std::string kInPortName = "Velmora MIDI in";
const std::string kOwnOutPortName = "Velmora MIDI out";
// Messages parsed from one piece of a delivery, room kept in advance. A byte completes at most
// one message, so pieces of this many bytes never outgrow it.
constexpr std::size_t kParsedReserve = 256;

}  // namespace

// One MIDI system (ALSA or JACK) and the client that lists its ports.
struct MidiInput::System {
    RtMidi::Api api;
    std::unique_ptr<RtMidiIn> lister;
};

// Messages on their way from one delivering thread to the UI thread.
struct MidiInput::Queue {
    // A second of a dense flood; beyond that the UI thread has stalled and messages are lost.
    static constexpr std::size_t kCapacity = 8192;
    LockFreeFifo<Numbered, kCapacity> fifo;
};

// One port listened to: its own client (the system delivers on its own thread), parser and
// queue.
struct MidiInput::Source {
    MidiInput* owner = nullptr;
    std::string rawName;  // as the system lists it, numbers and all
    MidiParser parser;
    std::vector<MidiMessage> parsed;
    Queue queue;
    // Last, so it goes first: its thread stops before what the thread writes to is freed.
    std::unique_ptr<RtMidiIn> in;

    ~Source() { in.reset(); }
};

MidiInput::MidiInput(QObject* parent) : QObject(parent), m_handedOver(std::make_unique<Queue>()) {
    m_rescan.setInterval(kRescanMs);
    connect(&m_rescan, &QTimer::timeout, this, &MidiInput::rescan);
    connect(&m_wake, &WakeFd::woken, this, &MidiInput::drain);
}

MidiInput::~MidiInput() {
    // Each client stops its thread as it goes, before its source does.
    m_sources.clear();
    m_systems.clear();
}

void MidiInput::setChoice(const QString& choice) {
    m_choice = choice;
    if (m_choice.isEmpty()) {
        // Off: nothing listens and nothing looks for ports, so an unused MIDI system is never
        // even contacted.
        m_rescan.stop();
        for (auto& [name, source] : m_sources) {
            source->in.reset();
            take(source->queue);
        }
        m_sources.clear();
        return;
    }
    m_rescan.start();
    rescan();
}

bool MidiInput::wanted(const QString& name) const {
    return !m_choice.isEmpty() && (m_choice == kAllPorts || m_choice == name);
}

QStringList MidiInput::openPorts() const {
    QStringList open;
    for (const auto& [name, source] : m_sources) open.push_back(name);
    return open;
}

void MidiInput::rescan() {
    if (m_systems.empty()) {
        for (auto& [api, lister] : MidiPortNaming::listers<RtMidiIn>(kClientName, QString()))
            m_systems.push_back(std::make_unique<System>(System{api, std::move(lister)}));
    }

    QStringList found;
    for (auto& system : m_systems) {
        try {
            MidiPortNaming naming;
            const unsigned count = system->lister->getPortCount();
            for (unsigned i = 0; i < count; ++i) {
                const std::string raw = system->lister->getPortName(i);
                // Never our own output: what the stage sends to the band would come back as
                // pedals (a program change recalling a song that sends one, and so on).
                if (raw.find(kOwnOutPortName) != std::string::npos) continue;
                const QString name = naming.next(system->api, raw);
                found.push_back(name);
                if (!wanted(name)) continue;
                if (const auto open = m_sources.find(name);
                    open != m_sources.end() && !stillConnected(*system, *open->second, raw)) {
                    logDebug(QStringLiteral("[MIDI] Port came back: ") + name);
                    closeSource(open);
                }
                if (m_sources.count(name) == 0) openSource(*system, name, raw);
            }
        } catch (const RtMidiError&) {
            // A system that fails while listing offers no ports this time.
        }
    }
    for (auto it = m_sources.begin(); it != m_sources.end();) {
        if (found.contains(it->first) && wanted(it->first)) {
            ++it;
            continue;
        }
        if (!found.contains(it->first)) logDebug(QStringLiteral("[MIDI] Port gone: ") + it->first);
        it = closeSource(it);
    }
    if (found != m_ports) {
        m_ports = found;
        emit portsChanged();
    }
}

std::map<QString, std::unique_ptr<MidiInput::Source>>::iterator MidiInput::closeSource(
    std::map<QString, std::unique_ptr<Source>>::iterator source) {
    // The client goes first, so nothing is added while what it left is taken.
    source->second->in.reset();
    take(source->second->queue);
    return m_sources.erase(source);
}

// A port listed under the name of one listened to may be another: the device went and came
// back between two looks. ALSA then numbers it anew; JACK keeps the name but drops the
// connection to us.
bool MidiInput::stillConnected(System& system, const Source& source, const std::string& raw) {
    if (source.rawName != raw) return false;
    if (system.api != RtMidi::UNIX_JACK) return true;
    return m_jackLinks.feeds(raw, kInPortName).value_or(true);
}

void MidiInput::openSource(System& system, const QString& name, const std::string& raw) {
    try {
        auto source = std::make_unique<Source>();
        source->owner = this;
        source->rawName = raw;
        source->in = std::make_unique<RtMidiIn>(system.api, kClientName);
        source->in->setErrorCallback(&MidiPortNaming::ignoreError, nullptr);
        const unsigned count = source->in->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            if (source->in->getPortName(i) != raw) continue;
            // Room for a burst, so the delivering thread does not allocate.
            source->parsed.reserve(kParsedReserve);
            source->in->setCallback(&MidiInput::onBytes, source.get());
            source->in->ignoreTypes(true, true, true);
            source->in->openPort(i, kInPortName);
            logDebug(QStringLiteral("[MIDI] Listening to ") + name);
            m_sources.emplace(name, std::move(source));
            return;
        }
    } catch (const RtMidiError& error) {
        logDebug(QStringLiteral("[MIDI] Cannot listen to %1: %2")
                     .arg(name, QString::fromStdString(error.what())));
    }
}

// The system's MIDI thread (JACK's runs at real-time priority): parse, queue, wake. No lock, no
// allocation: the parsed messages stay within the room kept for them.
void MidiInput::onBytes(double, std::vector<unsigned char>* bytes, void* user) noexcept {
    const RealtimeSection section("MIDI in");
    auto* source = static_cast<Source*>(user);
    if (bytes == nullptr || bytes->empty()) return;
    bool any = false;
    for (std::size_t at = 0; at < bytes->size(); at += kParsedReserve) {
        source->parsed.clear();
        source->parser.feed(bytes->data() + at, std::min(kParsedReserve, bytes->size() - at),
                            source->parsed);
        for (const MidiMessage& message : source->parsed)
            source->owner->enqueue(source->queue, message);
        any = any || !source->parsed.empty();
    }
    if (any) source->owner->wake();
}

void MidiInput::deliver(const std::vector<MidiMessage>& messages) {
    for (const MidiMessage& message : messages) enqueue(*m_handedOver, message);
    if (!messages.empty()) wake();
}

void MidiInput::enqueue(Queue& queue, const MidiMessage& message) noexcept {
    // One counter for every port: the UI thread puts the ports' messages back in arrival order.
    if (!queue.fifo.push(Numbered{m_nextNumber.fetch_add(1), message})) m_lost.fetch_add(1);
}

void MidiInput::wake() noexcept {
    // One wake-up per batch, not per message: WakeFd folds the wakes until the UI thread drains.
    m_wake.wake();
}

void MidiInput::take(Queue& queue) {
    std::vector<Numbered> fresh;
    Numbered item;
    while (queue.fifo.pop(item)) fresh.push_back(item);
    if (fresh.empty()) return;
    const auto byNumber = [](const Numbered& a, const Numbered& b) { return a.number < b.number; };
    const auto old = static_cast<std::ptrdiff_t>(m_ready.size());
    m_ready.insert(m_ready.end(), fresh.begin(), fresh.end());
    std::inplace_merge(m_ready.begin(), m_ready.begin() + old, m_ready.end(), byNumber);
}

void MidiInput::drain() {
    for (auto& [name, source] : m_sources) take(source->queue);
    take(*m_handedOver);
    std::vector<MidiMessage> batch;
    while (!m_ready.empty() && batch.size() < static_cast<std::size_t>(kBatch)) {
        batch.push_back(m_ready.front().message);
        m_ready.pop_front();
    }
    // More waiting: they come on the next turn, after whatever else the loop has to do.
    if (!m_ready.empty()) m_wake.wake();
    for (const MidiMessage& message : batch) emit received(message);
}

}  // namespace velmora
