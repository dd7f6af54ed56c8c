#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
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
// the moment.
//
// Threads: every member, UI thread. The sending thread (just below the audio thread's priority)
// never locks or allocates: sends reach it through a lock-free queue of fixed-size records and
// wait in a fixed-size schedule of its own; a cancel moves its lane's generation on; it sleeps on
// an eventfd until the next message is due or the UI thread wakes it; the open port is handed
// over as an atomic pointer, which closing takes back, waiting for the thread to let go of it.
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

    // `bytes` (whole messages) go out at `when`, after everything queued for an earlier or the
    // same moment; a moment already past sends at once. Dropped while no port is open (gear
    // that was not there missed it), and whole when the queue is full.
    void sendAt(Clock::time_point when, std::vector<std::uint8_t> bytes, Lane lane = Lane::song);
    void send(std::vector<std::uint8_t> bytes, Lane lane = Lane::song) {
        sendAt(Clock::now(), std::move(bytes), lane);
    }
    // Drops what still waits in `lane` (a stopped clock sends no late pulses, a song replaced
    // before its bar line sends nothing).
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
    struct Sender;

    void openPort(System& system, const QString& name, const std::string& raw);
    void adoptSink(std::unique_ptr<MidiSink> sink, const QString& name, const std::string& raw);
    void closePort(const QString& why);
    bool openStillConnected();

    QString m_port;
    QString m_openName;
    std::string m_openRaw;
    QStringList m_ports;
    std::vector<std::unique_ptr<System>> m_systems;
    bool m_alsaTried = false;
    QTimer m_rescan;
    std::unique_ptr<MidiSink> m_sink;  // the open port, lent to the sending thread
    std::uint64_t m_nextOrder = 0;
    std::unique_ptr<Sender> m_sender;
};

}  // namespace velmora
