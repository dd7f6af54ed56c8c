#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "services/midi_message.h"

class RtMidiIn;

namespace velmora {

// MIDI input from pedals and controllers through the system's MIDI (the ALSA sequencer and
// JACK on Linux, whichever are there). Listens to no port, to one port by name, or to all of
// them; ports that appear or vanish while it listens are picked up or dropped within a second,
// with one debug line each. Messages reach the UI thread in the order they arrived, in batches,
// so a flood never holds the event loop for long. UI thread, except where noted.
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

    // Any thread: messages as a port hands them over, in arrival order. They reach `received`
    // on the UI thread, at most kBatch per turn of its event loop.
    void deliver(const std::vector<MidiMessage>& messages);

  signals:
    void received(const velmora::MidiMessage& message);
    void portsChanged();

  private:
    struct Source;
    struct System;

    static void onBytes(double seconds, std::vector<unsigned char>* bytes, void* source);
    void drain();
    void openSource(System& system, const QString& name);
    bool wanted(const QString& name) const;

    QString m_choice;
    QStringList m_ports;
    std::vector<std::unique_ptr<System>> m_systems;
    std::map<QString, std::unique_ptr<Source>> m_sources;
    QTimer m_rescan;

    std::mutex m_inboxLock;
    std::deque<MidiMessage> m_inbox;
    bool m_drainPosted = false;
};

}  // namespace velmora
