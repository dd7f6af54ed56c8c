#include "services/midi_input.h"

#include <rtmidi/RtMidi.h>

#include <algorithm>

#include "audio/audio_system_messages.h"
#include "platform/debug_log.h"

namespace velmora {
namespace {

const std::string kClientName = "Velmora";

void ignoreError(RtMidiError::Type, const std::string&, void*) {
    // A system that is not running (no JACK server, no sequencer) is simply one without ports.
}

QString prefixOf(RtMidi::Api api) {
    return api == RtMidi::UNIX_JACK ? QStringLiteral("JACK: ") : QStringLiteral("ALSA: ");
}

}  // namespace

// One MIDI system (ALSA or JACK) and the client that lists its ports.
struct MidiInput::System {
    RtMidi::Api api;
    std::unique_ptr<RtMidiIn> lister;
};

// One port listened to: its own client (the system delivers on its own thread) and parser.
struct MidiInput::Source {
    MidiInput* owner = nullptr;
    std::unique_ptr<RtMidiIn> in;
    MidiParser parser;
    std::vector<MidiMessage> parsed;
};

MidiInput::MidiInput(QObject* parent) : QObject(parent) {
    m_rescan.setInterval(kRescanMs);
    connect(&m_rescan, &QTimer::timeout, this, &MidiInput::rescan);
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
        // ALSA and JACK print their probing to the terminal; the line below says it better.
        AudioSystemMessages::keepOffTerminal();
        std::vector<RtMidi::Api> apis;
        RtMidi::getCompiledApi(apis);
        for (RtMidi::Api api : apis) {
            if (api != RtMidi::LINUX_ALSA && api != RtMidi::UNIX_JACK) continue;
            try {
                auto system = std::make_unique<System>(System{api, nullptr});
                system->lister = std::make_unique<RtMidiIn>(api, kClientName);
                system->lister->setErrorCallback(&ignoreError, nullptr);
                m_systems.push_back(std::move(system));
            } catch (const RtMidiError& error) {
                logDebug(QStringLiteral("[MIDI] %1 unavailable: %2")
                             .arg(prefixOf(api).chopped(2), QString::fromStdString(error.what())));
            }
        }
    }

    QStringList found;
    for (auto& system : m_systems) {
        try {
            const unsigned count = system->lister->getPortCount();
            for (unsigned i = 0; i < count; ++i) {
                const QString name =
                    prefixOf(system->api) + QString::fromStdString(system->lister->getPortName(i));
                found.push_back(name);
                if (wanted(name) && m_sources.count(name) == 0) openSource(*system, name);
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
        it = m_sources.erase(it);
    }
    if (found != m_ports) {
        m_ports = found;
        emit portsChanged();
    }
}

void MidiInput::openSource(System& system, const QString& name) {
    try {
        auto source = std::make_unique<Source>();
        source->owner = this;
        source->in = std::make_unique<RtMidiIn>(system.api, kClientName);
        source->in->setErrorCallback(&ignoreError, nullptr);
        const QString portName = name.mid(prefixOf(system.api).size());
        const unsigned count = source->in->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            if (QString::fromStdString(source->in->getPortName(i)) != portName) continue;
            source->in->setCallback(&MidiInput::onBytes, source.get());
            source->in->ignoreTypes(true, true, true);
            source->in->openPort(i, "Velmora MIDI in");
            logDebug(QStringLiteral("[MIDI] Listening to ") + name);
            m_sources.emplace(name, std::move(source));
            return;
        }
    } catch (const RtMidiError& error) {
        logDebug(QStringLiteral("[MIDI] Cannot listen to %1: %2")
                     .arg(name, QString::fromStdString(error.what())));
    }
}

// The system's MIDI thread: parse, then hand over.
void MidiInput::onBytes(double, std::vector<unsigned char>* bytes, void* user) {
    auto* source = static_cast<Source*>(user);
    if (bytes == nullptr || bytes->empty()) return;
    source->parsed.clear();
    source->parser.feed(bytes->data(), bytes->size(), source->parsed);
    if (!source->parsed.empty()) source->owner->deliver(source->parsed);
}

void MidiInput::deliver(const std::vector<MidiMessage>& messages) {
    const std::lock_guard<std::mutex> hold(m_inboxLock);
    m_inbox.insert(m_inbox.end(), messages.begin(), messages.end());
    if (m_drainPosted) return;
    m_drainPosted = true;
    QMetaObject::invokeMethod(this, &MidiInput::drain, Qt::QueuedConnection);
}

void MidiInput::drain() {
    std::vector<MidiMessage> batch;
    {
        const std::lock_guard<std::mutex> hold(m_inboxLock);
        const auto take = std::min<std::size_t>(m_inbox.size(), kBatch);
        batch.assign(m_inbox.begin(), m_inbox.begin() + static_cast<std::ptrdiff_t>(take));
        m_inbox.erase(m_inbox.begin(), m_inbox.begin() + static_cast<std::ptrdiff_t>(take));
        // More waiting: they come on the next turn, after whatever else the loop has to do.
        m_drainPosted = !m_inbox.empty();
        if (m_drainPosted) QMetaObject::invokeMethod(this, &MidiInput::drain, Qt::QueuedConnection);
    }
    for (const MidiMessage& message : batch) emit received(message);
}

}  // namespace velmora
