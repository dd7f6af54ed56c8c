#include "services/midi/midi_output.h"

#include <rtmidi/RtMidi.h>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <optional>
#include <thread>

#include "audio/lock_free_fifo.h"
#include "audio/realtime_scheduling.h"
#include "audio/realtime_section.h"
#include "models/midi_bytes.h"
#include "platform/debug_log.h"
#include "services/midi/jack_midi_sink.h"
#include "services/midi/jack_server.h"
#include "services/midi/midi_port_naming.h"
#include "services/midi/midi_schedule.h"
#include "services/midi/midi_sink.h"

namespace velmora {
namespace {

const std::string kClientName = "Velmora";
const std::string kOutPortName = "Velmora MIDI out";

constexpr std::size_t kLanes = 2;

// Bytes of the message a status byte begins.
std::size_t messageLength(std::uint8_t status) noexcept {
    if (status == midi::kSongPosition) return 3;
    if (status == midi::kTimeCodeQuarter || status == midi::kSongSelect) return 2;
    if (status >= midi::kSysexStart) return 1;
    return static_cast<std::size_t>(1 + midi::dataBytesOf(status));
}

// A port reached through RtMidi: each message goes out when the sending thread hands it over.
class RtMidiSink final : public MidiSink {
  public:
    explicit RtMidiSink(std::unique_ptr<RtMidiOut> out) : m_out(std::move(out)) {}
    void send(Clock::time_point, const std::uint8_t* bytes, std::size_t size,
              std::size_t) override {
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

struct MidiOutput::System {
    RtMidi::Api api;
    std::unique_ptr<RtMidiOut> lister;
};

// What the UI thread and the sending thread share, none of it under a lock.
struct MidiOutput::Sender {
    // Sends on their way to the sending thread; a second of a dense clock many times over.
    static constexpr std::size_t kQueue = 1024;

    LockFreeFifo<MidiRecord, kQueue> queue;  // the UI thread the one producer
    std::array<std::atomic<std::uint32_t>, kLanes> generations{};
    std::atomic<MidiSink*> out{nullptr};
    std::atomic<bool> outInUse{false};  // the sending thread holds `out` in this turn
    std::atomic<bool> stopping{false};
    std::atomic<std::uint64_t> sent{0};
    int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::thread thread;

    // The sending thread's own.
    MidiSchedule schedule;
    std::array<std::uint32_t, kLanes> purgedAt{};  // the generations last dropped against
    bool pieceLive = false;                        // the verdict on the send under way

    ~Sender() {
        if (wakeFd >= 0) close(wakeFd);
    }

    void wake() noexcept {
        const std::uint64_t one = 1;
        if (wakeFd >= 0) [[maybe_unused]]
            const ssize_t written = write(wakeFd, &one, sizeof one);
    }

    bool live(const MidiRecord& record) const noexcept {
        return record.generation == generations[record.lane].load(std::memory_order_acquire);
    }

    void run() noexcept {
        pthread_setname_np(pthread_self(), "velmora-midiout");
        // A clock pulse woken late by busy programs is a receiver's tempo wobbling; where the
        // system allows, wake like the audio thread does, just below it.
        if (const int priority = RealtimeScheduling::audioPriority(); priority > 1)
            RealtimeScheduling::raiseCallingThread(priority - 1);
        while (!stopping.load(std::memory_order_acquire)) sleepUntil(turn());
    }

    // Takes in what was queued, drops what was taken back, sends what is due; when the next
    // record is due, if any.
    std::optional<Clock::time_point> turn() noexcept {
        const RealtimeSection section("MIDI out");
        const std::uint32_t cancelled = takeIn();
        outInUse.store(true);
        MidiSink* sink = out.load();
        for (std::size_t lane = 0; sink && lane < kLanes; ++lane)
            if ((cancelled & (1U << lane)) != 0) sink->cancel(lane);
        // A sink that places messages on their moment itself takes them ahead of it.
        const Clock::duration lead = sink ? sink->lead() : Clock::duration::zero();
        const Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> next;
        while (!schedule.empty()) {
            const MidiRecord& record = schedule.earliest();
            const Clock::time_point due =
                Clock::time_point(std::chrono::nanoseconds(record.whenNs)) - lead;
            if (due > now) {
                next = due;
                break;
            }
            // The pieces of one send sit together and are all due at once: one verdict.
            if (record.piece == 0) pieceLive = live(record);
            if (sink && pieceLive) {
                send(*sink, record);
                if (record.piece + 1 == record.pieces) sent.fetch_add(1);
            }
            schedule.popEarliest();
        }
        outInUse.store(false);
        return next;
    }

    // The lanes taken back since the last turn, as bits; the sink drops what it holds of them.
    std::uint32_t takeIn() noexcept {
        while (const MidiRecord* first = queue.front()) {
            // A send's pieces were queued together: all of them come in, or none yet.
            if (MidiSchedule::kCapacity - schedule.size() < first->pieces) break;
            const bool keep = live(*first);
            for (std::uint8_t piece = first->pieces; piece > 0; --piece) {
                const MidiRecord* record = queue.front();
                if (keep) schedule.insert(*record);
                queue.pop();
            }
        }
        std::uint32_t cancelled = 0;
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            const std::uint32_t now = generations[lane].load(std::memory_order_acquire);
            if (now != purgedAt[lane]) cancelled |= 1U << lane;
            purgedAt[lane] = now;
        }
        if (cancelled != 0)
            schedule.dropIf(
                [this](const MidiRecord& r) { return r.generation != purgedAt[r.lane]; });
        return cancelled;
    }

    // One message at a time: a port takes whole messages.
    static void send(MidiSink& sink, const MidiRecord& record) noexcept {
        const Clock::time_point when{std::chrono::nanoseconds(record.whenNs)};
        std::size_t at = 0;
        while (at < record.size) {
            const std::size_t end =
                std::min<std::size_t>(record.size, at + messageLength(record.bytes[at]));
            sink.send(when, record.bytes.data() + at, end - at, record.lane);
            at = end;
        }
    }

    // Until `due` (forever without one) or a wake from the UI thread.
    void sleepUntil(std::optional<Clock::time_point> due) noexcept {
        timespec timeout{};
        if (due) {
            const auto left =
                std::chrono::duration_cast<std::chrono::nanoseconds>(*due - Clock::now());
            if (left.count() <= 0) return;
            timeout.tv_sec = static_cast<time_t>(left.count() / 1000000000);
            timeout.tv_nsec = static_cast<long>(left.count() % 1000000000);
        }
        pollfd woken{wakeFd, POLLIN, 0};
        if (ppoll(&woken, 1, due ? &timeout : nullptr, nullptr) > 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t taken = read(wakeFd, &count, sizeof count);
        }
    }
};

MidiOutput::MidiOutput(QObject* parent) : QObject(parent), m_sender(std::make_unique<Sender>()) {
    m_rescan.setInterval(kRescanMs);
    connect(&m_rescan, &QTimer::timeout, this, &MidiOutput::rescan);
    m_sender->thread = std::thread([sender = m_sender.get()] { sender->run(); });
}

MidiOutput::~MidiOutput() {
    m_sender->stopping.store(true, std::memory_order_release);
    m_sender->wake();
    m_sender->thread.join();
    m_sender->out.store(nullptr);
    m_sink.reset();
    m_systems.clear();
}

void MidiOutput::setPort(const QString& port) {
    m_port = port;
    if (m_port.isEmpty()) {
        m_rescan.stop();
        closePort({});
        return;
    }
    if (!m_openName.isEmpty() && m_openName != m_port) closePort({});
    m_rescan.start();
    rescan();
}

void MidiOutput::rescan() {
    const auto has = [this](RtMidi::Api api) {
        return std::any_of(m_systems.begin(), m_systems.end(),
                           [api](const auto& system) { return system->api == api; });
    };
    // JACK's output client is made only once a server answers (it leaks while none does), and
    // a server started later is found at the next look.
    for (RtMidi::Api api : {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK}) {
        if (has(api) || (api == RtMidi::LINUX_ALSA && m_alsaTried)) continue;
        if (api == RtMidi::UNIX_JACK && !JackServer::running()) continue;
        if (api == RtMidi::LINUX_ALSA) m_alsaTried = true;
        for (auto& [found, lister] :
             MidiPortNaming::listers<RtMidiOut>(kClientName, QStringLiteral(" for output"), api))
            m_systems.push_back(std::make_unique<System>(System{found, std::move(lister)}));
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
                if (name != m_port || m_port.isEmpty()) continue;
                chosenListed = true;
                // Listed under the same name but numbered anew: the device went and came back.
                if (!m_openName.isEmpty() && (m_openRaw != raw || !openStillConnected()))
                    closePort(QStringLiteral("came back"));
                if (m_openName.isEmpty()) openPort(*system, name, raw);
            }
        } catch (const RtMidiError&) {
            // A system that fails while listing offers no ports this time.
        }
    }
    if (!chosenListed && !m_openName.isEmpty()) closePort(QStringLiteral("gone"));
    if (found != m_ports) {
        m_ports = found;
        emit portsChanged();
    }
}

bool MidiOutput::openStillConnected() {
    return m_sink && m_sink->stillConnected();
}

void MidiOutput::openPort(System& system, const QString& name, const std::string& raw) {
    if (system.api == RtMidi::UNIX_JACK) {
        if (std::unique_ptr<MidiSink> jack = JackMidiSink::open(raw)) {
            adoptSink(std::move(jack), name, raw);
            return;
        }
    }
    try {
        auto out = std::make_unique<RtMidiOut>(system.api, kClientName);
        out->setErrorCallback(&MidiPortNaming::ignoreError, nullptr);
        const unsigned count = out->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            if (out->getPortName(i) != raw) continue;
            out->openPort(i, kOutPortName);
            adoptSink(std::make_unique<RtMidiSink>(std::move(out)), name, raw);
            return;
        }
    } catch (const RtMidiError& error) {
        logDebug(QStringLiteral("[MIDI] Cannot send to %1: %2")
                     .arg(name, QString::fromStdString(error.what())));
    }
}

void MidiOutput::adoptSink(std::unique_ptr<MidiSink> sink, const QString& name,
                           const std::string& raw) {
    m_sink = std::move(sink);
    m_sender->out.store(m_sink.get());
    m_openName = name;
    m_openRaw = raw;
    logDebug(QStringLiteral("[MIDI] Sending to ") + name);
    emit connectedChanged();
}

void MidiOutput::closePort(const QString& why) {
    if (m_openName.isEmpty()) return;
    // What waits was meant for this port: taken back, every lane.
    for (std::atomic<std::uint32_t>& generation : m_sender->generations) generation.fetch_add(1);
    // The sending thread marks a turn's use before it loads the port: once the port is gone
    // and no turn holds it, none will again, and it is ours to close.
    m_sender->out.store(nullptr);
    while (m_sender->outInUse.load()) std::this_thread::yield();
    m_sink.reset();
    m_sender->wake();
    if (!why.isEmpty()) logDebug(QStringLiteral("[MIDI] Output port %1: %2").arg(why, m_openName));
    m_openName.clear();
    m_openRaw.clear();
    emit connectedChanged();
}

void MidiOutput::sendAt(Clock::time_point when, std::vector<std::uint8_t> bytes, Lane lane) {
    if (bytes.empty() || !m_sink) return;
    const auto laneIndex = static_cast<std::uint8_t>(lane);
    MidiRecord record;
    record.whenNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    record.lane = laneIndex;
    record.generation = m_sender->generations[laneIndex].load(std::memory_order_relaxed);
    // Whole messages to a piece; a send of more than a piece's room takes several.
    std::vector<MidiRecord> pieces;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.size(), at + messageLength(bytes[at]));
        if (record.size + (end - at) > MidiRecord::kMaxBytes) {
            pieces.push_back(record);
            record.size = 0;
        }
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(end),
                  record.bytes.begin() + record.size);
        record.size = static_cast<std::uint8_t>(record.size + (end - at));
        at = end;
    }
    pieces.push_back(record);
    if (pieces.size() > std::numeric_limits<std::uint8_t>::max()) return;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        pieces[i].order = m_nextOrder++;
        pieces[i].piece = static_cast<std::uint8_t>(i);
        pieces[i].pieces = static_cast<std::uint8_t>(pieces.size());
    }
    // A full queue means the sending thread has stopped taking; the send is lost whole.
    if (m_sender->queue.pushAll(pieces.data(), pieces.size())) m_sender->wake();
}

void MidiOutput::cancelPending(Lane lane) {
    m_sender->generations[static_cast<std::size_t>(lane)].fetch_add(1, std::memory_order_acq_rel);
    m_sender->wake();
}

MidiOutput::Clock::duration MidiOutput::lead() const {
    return m_sink ? m_sink->lead() : Clock::duration::zero();
}

std::uint64_t MidiOutput::sent() const {
    return m_sender->sent.load();
}

}  // namespace velmora
