#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

class MidiSink;

// MIDI out to the band's gear (keyboards, lighting desks, drum machines) through the system's
// MIDI: the ALSA sequencer and JACK, whichever are there. Sends to no port (off) or to one port
// by name; a chosen port that is absent stays chosen and is taken when it appears, and one that
// vanishes is dropped and taken again when it returns, with one debug line each way.
//
// Messages go out at a moment given on the steady clock, so a program change can land on a bar
// line and a MIDI clock on the beats the musician hears. A thread of its own sleeps until each
// is due and sends it; the callers only queue, so neither the UI thread nor the audio thread
// ever waits for a MIDI system. A JACK destination is fed by a port of Velmora's own that places
// each message on its frame within the JACK cycle (JackMidiSink); the others through RtMidi, at
// the moment. Port listing and the choice: UI thread.
class MidiOutput : public QObject {
    Q_OBJECT
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRescanMs = 1000;

    explicit MidiOutput(QObject* parent = nullptr);
    ~MidiOutput() override;

    // Empty: off (no MIDI system is even contacted). Otherwise one port's name as ports() lists
    // it ("ALSA: Synth", "JACK: a2j:Desk (2)").
    void setPort(const QString& port);
    const QString& port() const { return m_port; }
    // Whether the chosen port is open now.
    bool connected() const { return !m_openName.isEmpty(); }
    const QStringList& ports() const { return m_ports; }
    // Looks at the system's ports now; a timer does it every second while a port is chosen.
    void rescan();

    // What a queued message belongs to, so one kind can be taken back without the other.
    enum class Lane { song, clock };

    // Any thread. `bytes` (whole messages) go out at `when`, after everything queued for an
    // earlier or the same moment; a moment already past sends at once. Dropped while no port
    // is open: gear that was not there missed it.
    void sendAt(Clock::time_point when, std::vector<std::uint8_t> bytes, Lane lane = Lane::song);
    void send(std::vector<std::uint8_t> bytes, Lane lane = Lane::song) {
        sendAt(Clock::now(), std::move(bytes), lane);
    }
    // Any thread: drops what still waits in `lane` (a stopped clock sends no late pulses, a
    // song replaced before its bar line sends nothing).
    void cancelPending(Lane lane);

    // How long before its moment the open port takes a message (zero when it sends at once).
    Clock::duration lead() const;

    // Queued sends carried out since the start, for tests and diagnostics.
    std::uint64_t sent() const;

  signals:
    void portsChanged();
    void connectedChanged();

  private:
    struct System;
    struct Pending {
        Clock::time_point when;
        std::uint64_t order = 0;
        Lane lane = Lane::song;
        std::vector<std::uint8_t> bytes;
    };

    void run();
    void openPort(System& system, const QString& name, const std::string& raw);
    void closePort(const QString& why);
    bool openStillConnected();

    QString m_port;
    QString m_openName;
    std::string m_openRaw;
    QStringList m_ports;
    std::vector<std::unique_ptr<System>> m_systems;
    QTimer m_rescan;

    // Shared with the sending thread, under m_mutex (held only to queue and take, never while a
    // message goes out).
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Pending> m_pending;    // kept in (when, order) order
    std::shared_ptr<MidiSink> m_out;  // the open port, or none
    std::uint64_t m_nextOrder = 0;
    std::uint64_t m_sent = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace velmora
