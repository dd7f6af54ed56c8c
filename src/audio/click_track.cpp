/*
 * Runs the click across two threads. UI calls become commands in a queue, with a backlog behind it
 * for when it is full; renderAdd applies them at the start of a block, asks the plain schedule or
 * the map for the clicks due, starts voices for them and mixes. Each beat also sends a tick record
 * back, which poll collects and takeHeard releases once the listener has passed its frame. Both
 * threads count run generations in step, so records of a run that was stopped or replaced can be
 * told apart and dropped.
 */
#include "audio/click_track.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "audio/heard_timeline.h"

namespace velmora {
namespace {

// Until a run's first click has been rendered, or when a click is late against the tempo last
// sent (a tempo change, a restart), fresh ticks are looked for this often. Clicks are rendered
// at least one device buffer before they are heard, which leaves them time to be waited for
// precisely.
constexpr int kPlayingPollMs = 4;
// Without a run, the timer only tidies up (backlog, released sounds) and can be lazy.
constexpr int kHousekeepingPollMs = 100;

// The level arrives as linear gain and stays one: no step to a coarser scale on the way.
double levelOf(double gain) {
    // NaN is caught first because clamp would let it through. Otherwise 1.7 becomes 1.0 and -0.2
    // becomes 0.
    return std::isnan(gain) ? 0.0 : std::clamp(gain, 0.0, 1.0);
}

// The commands that replace the current set and may therefore have to hand sets back; applyCommand
// holds them until there is room.
bool swapsSounds(const ClickCommand& command) {
    return std::holds_alternative<click_command::Initialize>(command) ||
           std::holds_alternative<click_command::SetSounds>(command) ||
           std::holds_alternative<click_command::Destroy>(command);
}

// The commands that carry a laid-out map, which the audio thread has to give back after use.
bool bringsMap(const ClickCommand& command) {
    return std::holds_alternative<click_command::PlayMap>(command) ||
           std::holds_alternative<click_command::ChangeToMapAt>(command);
}

}  // namespace

ClickTrack::ClickTrack() = default;

ClickTrack::~ClickTrack() = default;

void ClickTrack::setHeardTimeline(HeardTimeline* timeline) {
    m_heard = timeline;
}

// ---- UI thread -------------------------------------------------------------------------------

std::uint32_t ClickTrack::preparationRate() const {
    // The stream's own rate wins: the sounds must match what the callback plays at.
    if (m_heard != nullptr && m_heard->sampleRate() > 0) return m_heard->sampleRate();
    // Without a running stream, the rate given to initialize is the best guess there is.
    return static_cast<std::uint32_t>(m_sampleRate);
}

void ClickTrack::setCountIn(const std::vector<std::string>& words) {
    // The sounds go out before the flag, so the words are in place by the time the count-in is
    // switched on. An empty list switches it off.
    if (const ClickSoundSet* withWords = m_sounds.setCountIn(words, preparationRate()))
        issue(click_command::SetSounds{withWords});
    issue(click_command::SetCountIn{!words.empty()});
}

ClickTrack::SoundProblems ClickTrack::initialize(std::string_view mainWav,
                                                 std::string_view accentWav, double tempo,
                                                 double level, bool ticksOn, int beatsPerBar,
                                                 int sampleRate) {
    m_sampleRate = sampleRate > 0 ? sampleRate : kDefaultSampleRate;
    SoundProblems problems;
    const ClickSoundSet* sounds = m_sounds.prepare(mainWav, accentWav, preparationRate(), problems);
    m_tempo = ClickSchedule::clampTempo(tempo);
    // The audio thread raises its own count when it applies Initialize. Each call that raises this
    // one must issue exactly one command that raises the other, or ticks would be dropped as
    // belonging to another run.
    ++m_generation;
    m_lastClickFrame.reset();
    m_playIssued = false;
    issue(click_command::Initialize{sounds, m_tempo, levelOf(level), ticksOn, beatsPerBar});
    return problems;
}

void ClickTrack::play() {
    playAt(0);
}

void ClickTrack::playAt(std::uint64_t frame) {
    ++m_generation;
    m_lastClickFrame.reset();
    // Without a set the audio thread has nothing to start, so msUntilDue need not poll quickly for
    // ticks.
    m_playIssued = m_sounds.holdsSet();
    issue(click_command::Play{frame});
}

void ClickTrack::stop() {
    ++m_generation;
    m_lastClickFrame.reset();
    m_playIssued = false;
    issue(click_command::Stop{});
}

// The generation stays as it is, because the run goes on through the change and the ticks already
// rendered for it are still wanted.
void ClickTrack::changeAt(std::uint64_t frame, const RunChange& change) {
    const ClickSchedule::Change timing{
        frame,       change.tempo,        change.beatsPerBar, change.pattern,
        change.beat, change.silentBefore, change.keepsRunning};
    // Taken on at once although the change lies ahead: on this side the tempo only serves to
    // estimate when the next tick is due.
    m_tempo = ClickSchedule::clampTempo(change.tempo);
    issue(click_command::ChangeAt{timing, levelOf(change.level),
                                  ClickVoices::routeOf(change.pan, change.outputPair)});
}

void ClickTrack::restart(std::uint64_t frame, const RunChange& change) {
    ++m_generation;
    m_lastClickFrame.reset();
    m_playIssued = m_sounds.holdsSet();
    m_tempo = ClickSchedule::clampTempo(change.tempo);
    // The last two flags, silentBefore and keepsRunning, are fixed here, so what the caller put in
    // those fields of the change plays no part in a restart.
    const ClickSchedule::Change timing{
        frame, m_tempo, change.beatsPerBar, change.pattern, change.beat, false, true};
    issue(click_command::Restart{timing, levelOf(change.level),
                                 ClickVoices::routeOf(change.pan, change.outputPair)});
}

void ClickTrack::shiftAt(std::uint64_t expected, std::int64_t shift) {
    issue(click_command::ShiftRun{expected, shift});
}

// Gives msUntilDue the shortest beat of the whole map, so its estimate errs towards waking early.
// A section gliding from 90 to 130 counts as 130, and one at 100 in eighth notes as 200, before
// the final clamp. No sections at all give the minimum tempo.
double ClickTrack::fastestTempo(std::span<const ClickMapSection> sections) {
    double fastest = kMinTempo;
    for (const ClickMapSection& section : sections) {
        const double beats = section.eighthNotes ? 2.0 : 1.0;
        fastest = std::max({fastest, beats * section.bpm, beats * section.bpmEnd});
    }
    return ClickSchedule::clampTempo(fastest);
}

void ClickTrack::playMap(std::span<const ClickMapSection> sections, std::uint64_t frame) {
    ++m_generation;
    m_lastClickFrame.reset();
    m_playIssued = m_sounds.holdsSet();
    m_tempo = fastestTempo(sections);
    issue(click_command::PlayMap{m_maps.lay(sections, preparationRate()), frame});
}

// Like changeAt, this continues the present run and so leaves the generation alone.
void ClickTrack::changeToMapAt(std::uint64_t frame, std::span<const ClickMapSection> sections,
                               double level, double pan, int outputPair) {
    m_tempo = fastestTempo(sections);
    issue(click_command::ChangeToMapAt{m_maps.lay(sections, preparationRate()), frame,
                                       levelOf(level), ClickVoices::routeOf(pan, outputPair)});
}

void ClickTrack::nextSection() {
    issue(click_command::NextSection{});
}

void ClickTrack::restartSection() {
    issue(click_command::RestartSection{});
}

void ClickTrack::setGuide(const std::vector<std::string>& sectionNames,
                          const std::vector<std::string>& counts) {
    if (const ClickSoundSet* withWords = m_sounds.setGuide(sectionNames, counts, preparationRate()))
        issue(click_command::SetSounds{withWords});
}

// Reads both frames as one consistent pair without a lock, against publishBarLines on the audio
// thread. The sequence is odd while a write is under way: a reader that sees 7 tries again, and
// one that starts at 6 and ends at 8 discards what it read.
std::optional<std::array<std::uint64_t, 2>> ClickTrack::nextBarLines() const {
    for (;;) {
        const std::uint32_t before = m_barLineSequence.load(std::memory_order_acquire);
        if (before & 1U) continue;
        const std::uint64_t first = m_barLineFirst.load(std::memory_order_relaxed);
        const std::uint64_t second = m_barLineSecond.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_barLineSequence.load(std::memory_order_relaxed) != before) continue;
        // Two zeros are how publishBarLines says there are no bar lines.
        if (first == 0 && second == 0) return std::nullopt;
        return std::array<std::uint64_t, 2>{first, second};
    }
}

void ClickTrack::setTempo(double tempo) {
    m_tempo = ClickSchedule::clampTempo(tempo);
    issue(click_command::SetTempo{m_tempo});
}

void ClickTrack::setLevel(double level) {
    issue(click_command::SetLevel{levelOf(level)});
}

void ClickTrack::setRoute(double pan, int outputPair) {
    issue(click_command::SetRoute{ClickVoices::routeOf(pan, outputPair)});
}

void ClickTrack::setBeatsPerBar(int beatsPerBar) {
    issue(click_command::SetBeatsPerBar{beatsPerBar});
}

void ClickTrack::setPattern(const ClickPattern& pattern) {
    issue(click_command::SetPattern{pattern});
}

ClickTrack::SoundProblems ClickTrack::setSounds(std::string_view mainWav,
                                                std::string_view accentWav) {
    SoundProblems problems;
    // The new set is sent even when problems are reported, so a main sound that failed to decode
    // replaces the old one with silence.
    issue(click_command::SetSounds{
        m_sounds.prepare(mainWav, accentWav, preparationRate(), problems)});
    return problems;
}

void ClickTrack::destroy() {
    ++m_generation;
    m_lastClickFrame.reset();
    m_playIssued = false;
    // From here the last set counts as one to free, which keeps msUntilDue asking for polls until
    // the audio thread has handed it back.
    m_sounds.letGo();
    issue(click_command::Destroy{});
}

// Every command passes through here. Returned sets and maps are collected first, since the audio
// thread may be holding a command back until those queues have room.
void ClickTrack::issue(const ClickCommand& command) {
    m_sounds.collectRetired();
    m_maps.collectReturned();
    flushBacklog();
    // Order matters more than promptness: once anything waits in the backlog, later commands
    // queue behind it.
    if (!m_backlog.empty() || !m_commands.push(command)) m_backlog.push_back(command);
}

// A command leaves the backlog only after the queue has accepted it, so a full queue neither loses
// nor reorders anything.
void ClickTrack::flushBacklog() {
    while (!m_backlog.empty() && m_commands.push(m_backlog.front())) m_backlog.pop_front();
}

void ClickTrack::poll() {
    m_sounds.collectRetired();
    m_maps.collectReturned();
    flushBacklog();
    TickRecord record;
    while (m_renderedTicks.pop(record)) {
        // Ticks of an earlier run may still be in the queue after a stop or restart.
        if (record.generation != m_generation) continue;
        m_pendingTicks.push_back(record);
        // The end of a map waits its turn among the pending ticks, but it is no click: it is not
        // reported as rendered and must not become the base for estimating the next beat.
        if (record.mapEnded) continue;
        m_freshlyRendered.push_back(
            RenderedClick{record.tick, record.frame, record.nextBeatFrame, record.eighthNotes});
        m_lastClickFrame = record.frame;
    }
}

std::vector<ClickTrack::RenderedClick> ClickTrack::takeRendered() {
    // The exchange leaves an empty list behind, so each click is reported once.
    return std::exchange(m_freshlyRendered, {});
}

// For callers that want only tick numbers: the end of a map is passed over here, though takeHeard
// has by then already noted that the run is over.
std::optional<int> ClickTrack::takeHeardTick() {
    while (const std::optional<HeardClick> heard = takeHeard())
        if (heard->tick) return heard->tick;
    return std::nullopt;
}

std::optional<ClickTrack::HeardClick> ClickTrack::takeHeard() {
    // With no timeline to wait for, the largest value lets every pending tick out at once.
    const std::uint64_t heard =
        m_heard != nullptr ? m_heard->heardNow() : std::numeric_limits<std::uint64_t>::max();
    // Strictly past: a clock that has not started reads 0, which must not release a click
    // rendered at frame 0. The cost is one frame.
    while (!m_pendingTicks.empty() && m_pendingTicks.front().frame < heard) {
        const TickRecord due = m_pendingTicks.front();
        // Removed before the generation check, so a stale record is discarded and the loop moves
        // on to the next one.
        m_pendingTicks.pop_front();
        // Whoever took the last tick may have stopped or restarted the click since; ticks of
        // the run that ended are dropped.
        if (due.generation != m_generation) continue;
        HeardClick click;
        if (due.mapEnded) {
            click.mapEnded = true;
            // No more ticks follow a map's end, so the quick polling can stop.
            m_playIssued = false;
            return click;
        }
        click.tick = due.tick;
        // Clicks of a map carry their section, counted from 0; a negative section means there is
        // no map position to report.
        if (due.section >= 0) {
            click.mapBeat =
                MapBeat{due.section, static_cast<int>(due.bar), static_cast<int>(due.bars),
                        static_cast<int>(due.beatInBar), static_cast<int>(due.beatsPerBar)};
        }
        return click;
    }
    return std::nullopt;
}

int ClickTrack::msUntilHeard(std::uint64_t frame) const {
    const std::uint64_t heard = m_heard->heardNow();
    // A stream that has not started may report rate 0, which would divide by zero below.
    const std::uint32_t rate = std::max<std::uint32_t>(1, m_heard->sampleRate());
    // One frame past: a tick is released once its frame is strictly behind the listener.
    const std::uint64_t framesAhead = frame >= heard ? frame - heard + 1 : 0;
    // Rounded up, so the timer does not fire just short of the frame. With frame 1000, heard 900
    // and 48000 Hz, 101 frames are 2.1 ms, which gives 3.
    const std::uint64_t ms = (framesAhead * 1000 + rate - 1) / rate;
    return static_cast<int>(std::min<std::uint64_t>(ms, std::numeric_limits<int>::max()));
}

// Picks the next wake-up from the most precise knowledge at hand: a tick already rendered, then an
// estimate from the last click, then plain polling, then tidying up. No value means the timer can
// rest.
std::optional<int> ClickTrack::msUntilDue() const {
    int interval = 0;
    if (!m_pendingTicks.empty() && m_heard != nullptr) {
        // At least 1 ms, even for a tick that is already due.
        interval = std::max(1, msUntilHeard(m_pendingTicks.front().frame));
    } else if (m_playIssued && m_heard != nullptr && m_lastClickFrame) {
        // The next click is heard one beat after the last; by then it has long been rendered.
        const std::uint64_t rate = std::max<std::uint32_t>(1, m_heard->sampleRate());
        // At 48000 Hz and 120 beats per minute a beat is 24000 frames.
        const auto beat = static_cast<std::uint64_t>(static_cast<double>(rate) * 60.0 / m_tempo);
        interval = std::max(kPlayingPollMs, msUntilHeard(*m_lastClickFrame + beat));
    } else if (m_playIssued || !m_pendingTicks.empty()) {
        interval = kPlayingPollMs;
    } else if (!m_backlog.empty() || m_sounds.holdsSetsToFree()) {
        interval = kHousekeepingPollMs;
    } else {
        return std::nullopt;
    }
    // A waiting command must not sit out a long beat, so the backlog caps the wait even during a
    // run.
    if (!m_backlog.empty()) interval = std::min(interval, kHousekeepingPollMs);
    return interval;
}

// ---- audio thread ----------------------------------------------------------------------------

void ClickTrack::renderAdd(const RenderBlock& block) noexcept {
    // Stream frames only move forward; should a new stream ever count from scratch, clicks and
    // voices placed on the old count would wait for frames that never come.
    if (block.firstFrame < m_audio.expectedFirstFrame) restartTimeline(block.firstFrame);
    m_audio.expectedFirstFrame = block.firstFrame + block.frames;
    // The command is looked at first and popped only once applied. One that has to wait stays at
    // the head and holds up those behind it, which keeps their order.
    while (const ClickCommand* command = m_commands.front()) {
        if (!applyCommand(*command, block.firstFrame)) break;
        m_commands.pop();
    }
    // Checked only after the commands, so they take effect even when a block has nothing to fill.
    if (block.frames == 0 || block.interleavedStereo == nullptr || block.sampleRate == 0) return;
    // Clicks are scheduled before mixing, so a voice started for this block can sound within it.
    scheduleClicks(block);
    publishBarLines(block.firstFrame + block.frames);
    m_voices.mix(block, [this](const ClickSoundSet* sounds) noexcept { retireIfUnused(sounds); });
    m_guideVoices.mix(block,
                      [this](const ClickSoundSet* sounds) noexcept { retireIfUnused(sounds); });
}

bool ClickTrack::applyCommand(const ClickCommand& command, std::uint64_t blockStart) noexcept {
    // Every set that may still need handing back must find room, or it would have to be freed
    // here; wait for the UI thread to empty the queue instead.
    if (swapsSounds(command) && !m_sounds.hasRoomToRetire()) return false;
    if (bringsMap(command) && !m_maps.hasRoomToReturn()) return false;
    std::visit([this, blockStart](const auto& alternative) { apply(alternative, blockStart); },
               command);
    return true;
}

void ClickTrack::apply(const click_command::Initialize& command,
                       std::uint64_t blockStart) noexcept {
    // Raised in the same six commands as on the UI side: Initialize, Play, Stop, Restart, PlayMap
    // and Destroy.
    ++m_audio.generation;
    m_schedule.end();
    m_map.end();
    m_sounds.replace(command.sounds, m_voices, m_guideVoices);
    m_schedule.setTempo(command.tempo, blockStart);
    m_voices.setLevel(command.level);
    m_guideVoices.setLevel(command.level);
    m_audio.ticksOn = command.ticksOn;
    m_schedule.setBeatsPerBar(command.beatsPerBar);
    m_audio.initialized = true;
}

void ClickTrack::apply(const click_command::Play& command, std::uint64_t blockStart) noexcept {
    ++m_audio.generation;
    m_schedule.dropChange();
    // Playing an already running click leaves its grid untouched. The generation has been raised
    // all the same, so the ticks that follow still match the UI side.
    if (!m_audio.initialized || m_schedule.running() || m_map.playing()) return;
    m_schedule.start(command.frame, blockStart);
    // Copied when a run starts, so switching the count-in on or off during a run takes effect from
    // the next one.
    m_audio.counting = m_audio.countIn;
}

void ClickTrack::apply(const click_command::Stop&, std::uint64_t) noexcept {
    ++m_audio.generation;
    m_schedule.end();
    m_map.end();
}

void ClickTrack::apply(const click_command::SetTempo& command, std::uint64_t blockStart) noexcept {
    m_schedule.setTempo(command.tempo, blockStart);
}

void ClickTrack::apply(const click_command::SetLevel& command, std::uint64_t) noexcept {
    m_voices.setLevel(command.level);
    m_guideVoices.setLevel(command.level);
}

void ClickTrack::apply(const click_command::SetRoute& command, std::uint64_t) noexcept {
    m_voices.setRoute(command.route);
    m_guideVoices.setRoute(command.route);
}

void ClickTrack::apply(const click_command::SetBeatsPerBar& command, std::uint64_t) noexcept {
    m_schedule.setBeatsPerBar(command.beatsPerBar);
}

void ClickTrack::apply(const click_command::SetPattern& command,
                       std::uint64_t blockStart) noexcept {
    m_schedule.setPattern(command.pattern, blockStart);
}

void ClickTrack::apply(const click_command::SetSounds& command, std::uint64_t) noexcept {
    m_sounds.replace(command.sounds, m_voices, m_guideVoices);
}

void ClickTrack::apply(const click_command::SetCountIn& command, std::uint64_t) noexcept {
    m_audio.countIn = command.countsAloud;
}

void ClickTrack::apply(const click_command::Destroy&, std::uint64_t) noexcept {
    ++m_audio.generation;
    m_schedule.end();
    m_map.end();
    m_audio.initialized = false;
    // The current set goes back as soon as no voice plays from it; clicks still ringing keep it
    // until they end.
    m_sounds.replace(nullptr, m_voices, m_guideVoices);
}

void ClickTrack::apply(const click_command::ChangeAt& command, std::uint64_t blockStart) noexcept {
    // Kept aside until the schedule reports the change, so level and route move with the new grid
    // and not when the command arrives.
    m_audio.changeMix = ChangeMix{command.level, command.route};
    if (!m_map.playing()) {
        m_schedule.changeAt(command.change);
        return;
    }
    // A map keeps its own grid: it is not moved onto another.
    if (command.change.silentBefore) return;
    // Without keepsRunning this is the whole change: the map ends at the frame and nothing
    // follows.
    m_map.endAt(command.change.frame);
    if (!command.change.keepsRunning) return;
    // The plain run that follows starts on the bar line, its settings, level and route taken on
    // there by the change waiting for that very frame.
    m_schedule.end();
    m_schedule.start(command.change.frame, blockStart);
    m_schedule.changeAt(command.change);
}

void ClickTrack::apply(const click_command::Restart& command, std::uint64_t blockStart) noexcept {
    // One new generation, as the UI side counts it; the rest in the order a stop and a start
    // gave them, so the new run sounds as it did then.
    ++m_audio.generation;
    // Both kinds of run are ended first, since either may be the one playing.
    m_schedule.end();
    m_map.end();
    m_schedule.setBeatsPerBar(command.change.beatsPerBar);
    m_schedule.setPattern(command.change.pattern, blockStart);
    m_schedule.setTempo(command.change.tempo, blockStart);
    setMix(command.level, command.route);
    m_schedule.dropChange();
    // The settings above are taken on regardless, but only an initialized click may start.
    if (!m_audio.initialized) return;
    m_schedule.start(command.change.frame, blockStart);
    // A restart further into a bar gets a change below as well; when that change comes due,
    // schedulePlainClicks turns the count-in off again.
    m_audio.counting = m_audio.countIn;
    // Carrying on inside a bar: the first click is that beat of it.
    if (command.change.beat > 0)
        apply(click_command::ChangeAt{command.change, command.level, command.route}, blockStart);
}

void ClickTrack::apply(const click_command::ShiftRun& command, std::uint64_t blockStart) noexcept {
    m_schedule.shiftAt(command.expectedBarLine, command.shift, blockStart);
}

void ClickTrack::apply(const click_command::PlayMap& command, std::uint64_t blockStart) noexcept {
    ++m_audio.generation;
    m_schedule.dropChange();
    if (m_audio.initialized && !m_schedule.running() && !m_map.playing()) {
        m_map.start(*command.map, command.frame, blockStart);
        m_audio.counting = m_audio.countIn;
        m_audio.mapMix.reset();
    }
    // Given back whether or not the map was started; otherwise an ignored command would keep it
    // from the UI thread.
    m_maps.giveBack(command.map);
}

void ClickTrack::apply(const click_command::ChangeToMapAt& command,
                       std::uint64_t blockStart) noexcept {
    // While a map hands over, the running schedule is the one waiting to follow it, not the run
    // being heard. Read before anything below starts or continues a map.
    const bool plainRuns = m_schedule.running() && !m_map.handsOver();
    if (m_map.playing() && !m_map.handsOver()) {
        m_map.continueWith(*command.map, command.frame);
    } else if (plainRuns) {
        // The plain run ends on the bar line, where the map's first click falls.
        ClickSchedule::Change ending;
        // Keeps the present tempo, bar and pattern, so that the only thing this change does is end
        // the run at the frame.
        ending.frame = command.frame;
        ending.tempo = m_schedule.tempo();
        ending.beatsPerBar = m_schedule.beatsPerBar();
        ending.pattern = m_schedule.pattern();
        ending.keepsRunning = false;
        m_schedule.changeAt(ending);
        // A change step takes on whatever changeMix holds, so it is given the map's mix here; one
        // left from an earlier ChangeAt would otherwise be used.
        m_audio.changeMix = ChangeMix{command.level, command.route};
        m_map.start(*command.map, command.frame, blockStart);
    }
    if (m_map.playing()) {
        // Held until the map's first click at or after the frame, so clicks before it keep their
        // old level and route.
        m_audio.mapMix = ChangeMix{command.level, command.route};
        m_audio.mapMixFrame = command.frame;
    }
    m_maps.giveBack(command.map);
}

void ClickTrack::apply(const click_command::NextSection&, std::uint64_t blockStart) noexcept {
    m_map.nextSection(blockStart);
}

void ClickTrack::apply(const click_command::RestartSection&, std::uint64_t blockStart) noexcept {
    m_map.restartSection(blockStart);
}

void ClickTrack::setMix(double level, const ClickVoices::Route& route) noexcept {
    m_voices.setLevel(level);
    m_voices.setRoute(route);
    m_guideVoices.setLevel(level);
    m_guideVoices.setRoute(route);
}

void ClickTrack::restartTimeline(std::uint64_t blockStart) noexcept {
    // Cutting a voice lets go of its set, which goes back through retireIfUnused if nothing else
    // needs it.
    m_voices.cutAll([this](const ClickSoundSet* sounds) noexcept { retireIfUnused(sounds); });
    m_guideVoices.cutAll([this](const ClickSoundSet* sounds) noexcept { retireIfUnused(sounds); });
    m_schedule.restartAt(blockStart);
}

void ClickTrack::scheduleClicks(const RenderBlock& block) noexcept {
    const std::uint64_t blockStart = block.firstFrame;
    const std::uint64_t blockEnd = blockStart + block.frames;
    // In the order their clicks fall: a map handing over to a plain run plays first, a plain
    // run handing over to a map (which waits for its bar line) before it.
    const bool mapFirst = m_map.handsOver();
    if (mapFirst) scheduleMapClicks(blockStart, blockEnd);
    if (m_schedule.running()) {
        // Set in each block before any click is asked for, since the distance between clicks
        // depends on the rate.
        m_schedule.setSampleRate(block.sampleRate, blockStart);
        schedulePlainClicks(blockStart, blockEnd);
    }
    if (!mapFirst) scheduleMapClicks(blockStart, blockEnd);
}

void ClickTrack::scheduleMapClicks(std::uint64_t blockStart, std::uint64_t blockEnd) noexcept {
    // A block can hold several clicks, so steps are taken until the map has none left before
    // blockEnd.
    for (;;) {
        const ClickMapPlayer::Step step = m_map.next(blockStart, blockEnd);
        switch (step.kind) {
            case ClickMapPlayer::Step::Kind::none:
                return;
            case ClickMapPlayer::Step::Kind::ended:
                // Told whether or not ticks are: the UI side learns the run is over.
                m_renderedTicks.push(
                    TickRecord{0, m_audio.generation, step.endFrame, -1, 0, 1, 0, 1, true});
                // A map shorter than its count-in must not leave the rest of the words to a later
                // run.
                m_audio.counting = false;
                return;
            case ClickMapPlayer::Step::Kind::click:
                // Applied before the click is started, so that this very click already has the new
                // mix.
                if (m_audio.mapMix && step.click.frame >= m_audio.mapMixFrame) {
                    setMix(m_audio.mapMix->level, m_audio.mapMix->route);
                    m_audio.mapMix.reset();
                }
                startMapClick(step);
                break;
        }
    }
}

void ClickTrack::startMapClick(const ClickMapPlayer::Step& step) noexcept {
    const ClickMapTimeline::Click& click = step.click;
    const ClickMapSection& section = m_map.section(click.section);
    PlacedClick placed;
    placed.frame = click.frame;
    placed.tick = step.tick;
    placed.clickInBeat = click.clickInBeat;
    placed.beatInBar = click.beatInBar;
    placed.beatsPerBar = static_cast<std::uint32_t>(section.beatsPerBar);
    // A map counts by the beat in the bar, whereas a plain run uses its running tick.
    placed.countWord = click.beatInBar;
    placed.opensGroup = click.opensGroup;
    placed.subdivisionLevel = section.pattern.subdivisionLevel;
    placed.section = static_cast<std::int32_t>(click.section);
    placed.bar = click.bar;
    placed.bars = section.bars;
    // 0 stands for no next beat; clicks between beats do not look it up.
    if (click.isBeat()) placed.nextBeatFrame = m_map.nextBeatFrame().value_or(0);
    placed.eighthNotes = section.eighthNotes;
    startClick(placed);
    // Must follow startClick, which sets beatSpoken for this beat. A beat that speaks the count-in
    // gets no guide word on top.
    if (click.isBeat() && !m_audio.beatSpoken) speakGuide(click);
}

void ClickTrack::speakGuide(const ClickMapTimeline::Click& click) noexcept {
    const ClickSoundSet* sounds = m_sounds.current();
    if (sounds == nullptr) return;
    // Only a bar with another section after it is announced.
    const std::optional<std::uint32_t> following = m_map.sectionAfterBar(click);
    if (!following) return;
    const auto beats = static_cast<std::uint32_t>(m_map.section(click.section).beatsPerBar);
    const std::vector<float>* word = nullptr;
    // The name on the bar's first beat, the count on its last two.
    if (click.beatInBar == 0 && *following < sounds->guideNames.size())
        word = &sounds->guideNames[*following];
    // In a bar of four, beats 2 and 3 pass the test and take entries 2 and 3 of the counts. In a
    // bar of two, beat 0 is also among the last two, so it gets the count when the section has no
    // name.
    if ((word == nullptr || word->empty()) && click.beatInBar + 2 >= beats &&
        click.beatInBar < sounds->guideCounts.size())
        word = &sounds->guideCounts[click.beatInBar];
    if (word == nullptr) return;
    m_guideVoices.start(
        sounds, *word, 1.0F, click.frame,
        [this](const ClickSoundSet* released) noexcept { retireIfUnused(released); });
}

void ClickTrack::schedulePlainClicks(std::uint64_t blockStart, std::uint64_t blockEnd) noexcept {
    for (;;) {
        const ClickSchedule::Step step = m_schedule.next(blockStart, blockEnd);
        switch (step.kind) {
            case ClickSchedule::Step::Kind::none:
                return;
            case ClickSchedule::Step::Kind::click: {
                const ClickSchedule::Click& click = step.click;
                PlacedClick placed;
                placed.frame = click.frame;
                placed.tick = click.tick;
                placed.clickInBeat = click.clickInBeat;
                placed.beatInBar = click.beatInBar;
                placed.beatsPerBar = static_cast<std::uint32_t>(m_schedule.beatsPerBar());
                placed.countWord = click.tick;
                // Carried along because startBeat accents the first click of a group, even away
                // from the bar's first beat.
                placed.opensGroup = click.opensGroup;
                placed.subdivisionLevel = m_schedule.pattern().subdivisionLevel;
                startClick(placed);
                break;
            }
            case ClickSchedule::Step::Kind::change:
                // The change step comes at the change's place among the clicks, so those already
                // started keep the old mix. It also ends a count-in that is still going.
                setMix(m_audio.changeMix.level, m_audio.changeMix.route);
                m_audio.counting = false;
                break;
        }
    }
}

void ClickTrack::publishBarLines(std::uint64_t blockEnd) noexcept {
    // Once the map is handing over, the bar lines of interest are those of the plain run that
    // takes its place.
    const std::optional<std::array<std::uint64_t, 2>> lines = m_map.playing() && !m_map.handsOver()
                                                                  ? m_map.nextBarLines(blockEnd)
                                                                  : m_schedule.nextBarLines();
    const std::uint64_t first = lines ? (*lines)[0] : 0;
    const std::uint64_t second = lines ? (*lines)[1] : 0;
    // Only the audio thread writes the sequence, so a relaxed read is enough. It goes from 6 to 7
    // before the frames are stored and to 8 after them; the fence and the final release keep a
    // reader from taking a half-written pair as whole.
    const std::uint32_t sequence = m_barLineSequence.load(std::memory_order_relaxed);
    m_barLineSequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    m_barLineFirst.store(first, std::memory_order_relaxed);
    m_barLineSecond.store(second, std::memory_order_relaxed);
    m_barLineSequence.store(sequence + 2, std::memory_order_release);
}

void ClickTrack::startClick(const PlacedClick& click) noexcept {
    if (click.clickInBeat == 0) {
        // Only the first click of a beat sends a tick and can be accented or spoken; the others
        // play the main sound at the subdivision level.
        startBeat(click);
        return;
    }
    // The count-in's words stand alone: nothing clicks between them.
    const ClickSoundSet* sounds = m_sounds.current();
    if (sounds == nullptr || m_audio.beatSpoken) return;
    startVoice(sounds->main, click.subdivisionLevel, click.frame);
}

void ClickTrack::startBeat(const PlacedClick& click) noexcept {
    AudioState& a = m_audio;
    // The count-in speaks the run's first bar, then gives way to the clicks.
    const bool spoken = a.counting;
    // Remembered for the rest of the beat: counting may be cleared on the next line, yet the
    // clicks after the last word must still stay silent.
    a.beatSpoken = spoken;
    // In a bar of four, word 3 is the last, as 3 + 1 reaches 4.
    if (spoken && click.countWord + 1 >= click.beatsPerBar) a.counting = false;
    // Ticks are sent even when there is no sound set to play. The mask keeps the tick from turning
    // negative as an int; past 0x7fffffff it starts again at 0.
    if (a.ticksOn) {
        // A full queue means the UI thread is stuck; losing a lamp flash beats blocking audio.
        m_renderedTicks.push(TickRecord{static_cast<int>(click.tick & 0x7fffffffU), a.generation,
                                        click.frame, click.section, click.bar, click.bars,
                                        click.beatInBar, click.beatsPerBar, false,
                                        click.nextBeatFrame, click.eighthNotes});
    }
    const ClickSoundSet* sounds = m_sounds.current();
    if (sounds == nullptr) return;
    const bool accented = click.beatInBar == 0 || click.opensGroup;
    // A spoken word plays at full level even where it opens a group.
    const double level = click.opensGroup && !spoken ? ClickPattern::kGroupAccentLevel : 1.0;
    startVoice(sounds->forBeat(click.countWord, spoken, accented), level, click.frame);
}

void ClickTrack::startVoice(const std::vector<float>& samples, double relativeLevel,
                            std::uint64_t frame) noexcept {
    // The voice is given the set along with the samples, as it reads from memory the set owns. The
    // callback runs when a voice lets go of a set, which may be one replaced long before.
    m_voices.start(m_sounds.current(), samples, relativeLevel, frame,
                   [this](const ClickSoundSet* sounds) noexcept { retireIfUnused(sounds); });
}

void ClickTrack::retireIfUnused(const ClickSoundSet* sounds) noexcept {
    // Both groups of voices are asked, as a click and a guide word can play from the same set.
    m_sounds.retireIfUnused(sounds, m_voices, m_guideVoices);
}

}  // namespace velmora
