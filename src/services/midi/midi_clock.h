#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace velmora {

class ClickGeneratorCommands;
class MidiOutput;
class HeardTimeline;

// MIDI clock for the band's gear, following the click as it is heard: Song Position Pointer 0
// and Start on the first click of a run, 24 clocks per quarter note at the shown tempo (in a /8
// metre, where the click counts eighth notes at twice the shown tempo, 12 per click), Stop when
// the click stops. The clocks are placed on stream frames, from the clicks the click track
// rendered and the tempo, and sent when those frames are heard: the stream's frame counter and
// the output's delay, as the beat lamps use, not a UI timer's idea of a beat.
//
// UI thread. A timer queues the clocks a little ahead; MidiOutput sends each on its moment.
class MidiClock : public QObject {
    Q_OBJECT
  public:
    using Clock = std::chrono::steady_clock;
    // How far ahead clocks are queued, and how often the queue is topped up. A new tempo acts on
    // clocks not yet queued, so the look-ahead is kept short.
    static constexpr int kLookAheadMs = 30;
    static constexpr int kTopUpMs = 10;
    static constexpr int kClocksPerQuarter = 24;

    // The click's tempo as the clock needs it: quarter notes per minute (the shown tempo) and
    // MIDI clocks per click (24, or 12 when the clicks are eighth notes).
    struct Tempo {
        double quarterBpm = 120;
        int clocksPerClick = kClocksPerQuarter;
    };

    // `tempo` is asked whenever a click is placed. All must outlive this object; `heard` may be
    // null (nothing is ever heard: no clock is sent).
    MidiClock(MidiOutput& output, ClickGeneratorCommands& generator, HeardTimeline* heard,
              std::function<Tempo()> tempo, QObject* parent = nullptr);

    void setEnabled(bool on);
    bool enabled() const { return m_enabled; }
    bool running() const { return m_started; }

  private:
    void runStarted();
    void runStopped();
    void runChangesAt(quint64 frame, bool keepsRunning);
    void clickRendered(int tick, quint64 frame, quint64 nextBeatFrame, bool eighthNotes);
    void topUp();
    void stopNow();
    double framesPerClock(double quarterBpm) const;
    std::uint64_t frameOfClock(std::int64_t clock) const;
    std::optional<Clock::time_point> heardAt(std::uint64_t frame);

    MidiOutput& m_output;
    HeardTimeline* m_heard;
    ClickGeneratorCommands& m_generator;
    std::function<Tempo()> m_tempo;
    QTimer m_timer;
    bool m_enabled = false;

    bool m_awaitingFirstClick = false;  // a run started: Start goes with its first click
    bool m_started = false;             // Start sent, clocks flowing
    std::uint64_t m_anchorFrame = 0;    // a click's frame and the clock number it carries
    std::int64_t m_anchorClock = 0;
    int m_anchorTick = 0;
    Tempo m_anchorTempo;
    // The click before the anchor: the clocks between the two still follow its tempo when they
    // are placed after the anchor's click was learned (a map's tempo changes beat by beat).
    std::uint64_t m_previousFrame = 0;
    std::int64_t m_previousClock = 0;
    Tempo m_previousTempo;
    bool m_hasPrevious = false;
    std::int64_t m_nextClock = 0;  // the first clock not yet queued
    Clock::time_point m_lastQueued;
    Clock::time_point m_stopAt;               // when the last Stop goes out
    std::optional<std::uint64_t> m_endFrame;  // the run ends on this frame
};

}  // namespace velmora
