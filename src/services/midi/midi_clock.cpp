#include "services/midi/midi_clock.h"

#include "models/metre.h"

#include <algorithm>
#include <cmath>

#include "audio/heard_timeline.h"
#include "models/midi_bytes.h"
#include "services/click_generator_commands.h"
#include "services/midi/midi_output.h"

namespace velmora {
namespace {

using midi::kSongPosition;
using midi::kStart;
using midi::kStop;
using midi::kTimingClock;

}  // namespace

MidiClock::MidiClock(MidiOutput& output, ClickGeneratorCommands& generator, HeardTimeline* heard,
                     std::function<Tempo()> tempo, QObject* parent)
    : QObject(parent),
      m_output(output),
      m_heard(heard),
      m_generator(generator),
      m_tempo(std::move(tempo)) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTopUpMs);
    connect(&m_timer, &QTimer::timeout, this, &MidiClock::topUp);
    connect(&generator, &ClickGeneratorCommands::runStarted, this, &MidiClock::runStarted);
    connect(&generator, &ClickGeneratorCommands::runStopped, this, &MidiClock::runStopped);
    connect(&generator, &ClickGeneratorCommands::runChangesAt, this, &MidiClock::runChangesAt);
    connect(&generator, &ClickGeneratorCommands::clickRendered, this, &MidiClock::clickRendered);
}

void MidiClock::setEnabled(bool on) {
    if (on == m_enabled) return;
    m_enabled = on;
    if (!on) {
        m_awaitingFirstClick = false;
        stopNow();
    }
}

void MidiClock::runStarted() {
    if (!m_enabled) return;
    stopNow();
    m_awaitingFirstClick = true;
    m_endFrame.reset();
    // Until the first click is placed, look for it often.
    m_timer.start();
}

void MidiClock::runStopped() {
    m_awaitingFirstClick = false;
    stopNow();
}

void MidiClock::stopNow() {
    if (m_started) {
        // Clocks not yet out are taken back, those a port took ahead of their moment with them;
        // Stop goes now, after the last clock that went out.
        m_output.cancelPending(MidiOutput::Lane::clock);
        m_stopAt = Clock::now();
        m_output.sendAt(m_stopAt, {kStop}, MidiOutput::Lane::clock);
    }
    m_started = false;
    m_endFrame.reset();
    if (!m_awaitingFirstClick) m_timer.stop();
}

void MidiClock::runChangesAt(quint64 frame, bool keepsRunning) {
    if (!m_started && !m_awaitingFirstClick) return;
    if (keepsRunning)
        m_endFrame.reset();
    else
        m_endFrame = frame;
}

double MidiClock::framesPerClock(double quarterBpm) const {
    const double rate = m_heard != nullptr ? m_heard->sampleRate() : 0.0;
    return rate * 60.0 / (std::max(1.0, quarterBpm) * kClocksPerQuarter);
}

std::uint64_t MidiClock::frameOfClock(std::int64_t clock) const {
    const bool before = m_hasPrevious && clock < m_anchorClock && clock >= m_previousClock;
    const std::uint64_t anchorFrame = before ? m_previousFrame : m_anchorFrame;
    const std::int64_t anchorClock = before ? m_previousClock : m_anchorClock;
    const double quarterBpm = before ? m_previousTempo.quarterBpm : m_anchorTempo.quarterBpm;
    const double offset = static_cast<double>(clock - anchorClock) * framesPerClock(quarterBpm);
    const double frame = static_cast<double>(anchorFrame) + offset;
    return frame <= 0.0 ? 0 : static_cast<std::uint64_t>(std::llround(frame));
}

std::optional<MidiClock::Clock::time_point> MidiClock::heardAt(std::uint64_t frame) {
    if (m_heard == nullptr) return std::nullopt;
    const std::optional<HeardTimeline::Nanos> ns = m_heard->steadyAt(frame);
    if (!ns) return std::nullopt;
    return Clock::time_point(std::chrono::nanoseconds(*ns));
}

void MidiClock::clickRendered(int tick, quint64 frame, quint64 nextBeatFrame, bool eighthNotes) {
    if (!m_enabled) return;
    Tempo tempo = m_tempo ? m_tempo() : Tempo{};
    // A map's beat brings its own length: through a gradual change the clocks of each beat are
    // spaced by that beat, not by a tempo from before it.
    const double rate = m_heard != nullptr ? m_heard->sampleRate() : 0.0;
    if (nextBeatFrame > frame && rate > 0.0) {
        const int perQuarter = clicksPerQuarter(eighthNotes);
        tempo = Tempo{rate * 60.0 / (static_cast<double>(nextBeatFrame - frame) * perQuarter),
                      kClocksPerQuarter / perQuarter};
    }
    if (m_awaitingFirstClick) {
        // The run's first click, whichever beat of the bar it is (a click carrying on onto a
        // shared session's beat begins inside a bar).
        const std::optional<Clock::time_point> when = heardAt(frame);
        if (!when) return;
        m_awaitingFirstClick = false;
        m_started = true;
        m_anchorFrame = frame;
        m_anchorClock = 0;
        m_anchorTick = tick;
        m_anchorTempo = tempo;
        m_hasPrevious = false;
        m_nextClock = 0;
        // The receiver starts from the top of its song, on the click the musician hears first;
        // never before the Stop of a run just ended (its moment is kept; a click heard at once
        // may have been timed before it), or the gear would stay stopped.
        const Clock::time_point at = std::max(*when, m_stopAt + std::chrono::microseconds(1));
        m_output.sendAt(at, {kSongPosition, 0, 0}, MidiOutput::Lane::clock);
        m_output.sendAt(at, {kStart}, MidiOutput::Lane::clock);
        m_output.sendAt(at, {kTimingClock}, MidiOutput::Lane::clock);
        m_lastQueued = at;
        m_nextClock = 1;
        topUp();
        return;
    }
    if (!m_started) return;
    // The click's clock number: so many clocks per click after the anchor's; a bar-line change
    // counts its ticks from 0 again, and lands on a bar line of the run before it.
    std::int64_t number = 0;
    if (tick > m_anchorTick) {
        number = m_anchorClock +
                 static_cast<std::int64_t>(tick - m_anchorTick) * m_anchorTempo.clocksPerClick;
    } else {
        const double clocks = (static_cast<double>(frame) - static_cast<double>(m_anchorFrame)) /
                              framesPerClock(m_anchorTempo.quarterBpm);
        const double perClick = std::max(1, m_anchorTempo.clocksPerClick);
        number = m_anchorClock + static_cast<std::int64_t>(std::llround(clocks / perClick)) *
                                     static_cast<std::int64_t>(perClick);
    }
    m_previousFrame = m_anchorFrame;
    m_previousClock = m_anchorClock;
    m_previousTempo = m_anchorTempo;
    m_hasPrevious = number > m_anchorClock;
    m_anchorFrame = frame;
    m_anchorClock = number;
    m_anchorTick = tick;
    m_anchorTempo = tempo;
}

void MidiClock::topUp() {
    // Clicks are learned as soon as the audio thread has placed them, well before they are heard.
    m_generator.collectRendered();
    if (!m_started) return;
    const Clock::time_point horizon = Clock::now() + std::chrono::milliseconds(kLookAheadMs);
    for (;;) {
        const std::uint64_t frame = frameOfClock(m_nextClock);
        if (m_endFrame && frame >= *m_endFrame) {
            if (const std::optional<Clock::time_point> end = heardAt(*m_endFrame)) {
                m_stopAt = std::max(*end, m_lastQueued + std::chrono::microseconds(1));
                m_output.sendAt(m_stopAt, {kStop}, MidiOutput::Lane::clock);
            }
            m_started = false;
            m_endFrame.reset();
            m_timer.stop();
            return;
        }
        std::optional<Clock::time_point> when = heardAt(frame);
        if (!when || *when > horizon) return;
        // The estimate of when a frame is heard is refined as it goes; a clock never goes out
        // before the one ahead of it.
        when = std::max(*when, m_lastQueued);
        m_output.sendAt(*when, {kTimingClock}, MidiOutput::Lane::clock);
        m_lastQueued = *when;
        ++m_nextClock;
    }
}

}  // namespace velmora
