#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/wake_fd.h"
#include "services/midi/jack_port_links.h"
#include "services/midi/midi_message.h"

class RtMidiIn;

namespace velmora {

// MIDI input from pedals and controllers through the system's MIDI (the ALSA sequencer and
// JACK on Linux, whichever are there). Listens to no port, to one port by name, or to all of
// them; ports that appear or vanish while it listens are picked up or dropped within a second,
// with one debug line each, and so is a port that went and came back between two looks.
// Identical devices are told apart by a number: "Pedal", "Pedal (2)". Messages reach the UI thread
// in the order they arrived, in batches, so a flood never holds the event loop for long.
//
// Threads: the systems deliver on threads of their own, JACK's at real-time priority, so the
// hand-over never locks or allocates: each port has a lock-free queue, messages carry a number
// taken from one atomic counter, and the UI thread is woken through an eventfd once per batch.
// Everything else: UI thread.
class MidiInput : public QObject {
    Q_OBJECT
  public:
    static constexpr int kRescanMs = 1000;
    // Messages handed on per turn of the event loop; the rest wait for the next turn.
    static constexpr int kBatch = 256;
    static inline const QString kAllPorts = QStringLiteral("*");

    explicit MidiInput(QObject* parent = nullptr);
    ~MidiInput() override;

    // Empty: off. kAllPorts: every port. Otherwise one port's name.
    void setChoice(const QString& choice);
    const QString& choice() const { return m_choice; }
    // The ports the system offered at the last scan, and those listened to.
    const QStringList& ports() const { return m_ports; }
    QStringList openPorts() const;
    // Looks at the system's ports now and opens or closes what the choice asks for. A timer
    // does it every second while listening; a panel that shows the ports asks for it too.
    void rescan();

    // Messages that arrived when a port's queue was full (the UI thread stalled for long).
    std::uint64_t lost() const { return m_lost.load(); }

    // Messages handed over outside the system's ports, as a port does with its own queue. Any
    // thread, but one at a time: each call must end before the next begins (the queue has one
    // producer). They reach `received` like the ports' own.
    void deliver(const std::vector<MidiMessage>& messages);

  signals:
    void received(const velmora::MidiMessage& message);
    void portsChanged();

  private:
    struct Source;
    struct System;

    struct Numbered {
        std::uint64_t number = 0;
        MidiMessage message;
    };
    struct Queue;

    static void onBytes(double seconds, std::vector<unsigned char>* bytes, void* source) noexcept;
    void enqueue(Queue& queue, const MidiMessage& message) noexcept;  // the delivering thread
    void wake() noexcept;                                             // the delivering thread
    void take(Queue& queue);
    void drain();
    void openSource(System& system, const QString& name, const std::string& raw);
    bool stillConnected(System& system, const Source& source, const std::string& raw);
    std::map<QString, std::unique_ptr<Source>>::iterator closeSource(
        std::map<QString, std::unique_ptr<Source>>::iterator source);
    bool wanted(const QString& name) const;

    QString m_choice;
    QStringList m_ports;
    std::vector<std::unique_ptr<System>> m_systems;
    std::map<QString, std::unique_ptr<Source>> m_sources;
    QTimer m_rescan;
    JackPortLinks m_jackLinks;

    std::unique_ptr<Queue> m_handedOver;  // deliver()'s own queue
    std::atomic<std::uint64_t> m_nextNumber{0};
    std::atomic<std::uint64_t> m_lost{0};
    WakeFd m_wake;
    std::deque<Numbered> m_ready;  // UI thread: taken from the queues, not yet handed on
};

}  // namespace velmora
