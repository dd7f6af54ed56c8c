#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "models/setlist_song.h"

namespace velmora {

class MidiClock;
class MidiOutput;
class HeardTimeline;
class PreferencesStore;
class StageServices;
class StageSession;

// What the stage says to the band's gear: each song's program and control changes when it is
// recalled (on its bar line when it waits for one, at once otherwise), and, when asked for, a
// MIDI clock that follows the click. Off until an output port is chosen. The port and the clock
// option are kept in the preferences ("midi_out_port", "midi_clock_out"). UI thread.
class StageMidiOut : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kPortKey = "midi_out_port";
    static constexpr const char* kClockKey = "midi_clock_out";

    StageMidiOut(StageSession& session, StageServices& services, QObject* parent = nullptr);
    ~StageMidiOut() override;
    // Opens the port stored and sends the clock when it was left on.
    void start();

    MidiOutput& output() { return *m_output; }
    const MidiOutput& output() const { return *m_output; }
    bool clockOut() const;

    // Empty: off. Remembered.
    void choosePort(const QString& port);
    void chooseClockOut(bool on);

  signals:
    void changed();

  private:
    void songRecalled(const SongRef& song, std::optional<std::uint64_t> barLine);

    PreferencesStore& m_store;
    HeardTimeline& m_heard;
    std::unique_ptr<MidiOutput> m_output;
    std::unique_ptr<MidiClock> m_midiClock;
};

}  // namespace velmora
