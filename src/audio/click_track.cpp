#include "audio/click_track.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "audio/click_sound_decoder.h"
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

double clampTempo(double tempo) {
    if (std::isnan(tempo)) return ClickTrack::kMinTempo;
    return std::clamp(tempo, static_cast<double>(ClickTrack::kMinTempo),
                      static_cast<double>(ClickTrack::kMaxTempo));
}

std::uint32_t clampClicksPerBeat(int clicks) {
    return static_cast<std::uint32_t>(std::clamp(clicks, 1, ClickPattern::kMaxClicksPerBeat));
}

// Frames from a run's first click to its click number `clicks`: round(clicks * rate * 60 /
// (tempo * clicksPerBeat)), halves up, computed from the run's start rather than added up, so
// it stays exact however long the run. A whole tempo is counted in integers; a fractional one
// (a Link session's, a sound card's drift taken up) in extended precision.
std::uint64_t framesToClick(std::uint64_t clicks, std::uint32_t rate, double tempo,
                            std::uint32_t clicksPerBeat = 1) noexcept {
    const std::uint64_t numerator = clicks * rate * 60U;
    if (tempo == std::floor(tempo)) {
        const auto perMinute = static_cast<std::uint64_t>(tempo) * clicksPerBeat;
        return (2 * numerator + perMinute) / (2 * perMinute);
    }
    const long double frames =
        static_cast<long double>(numerator) / (static_cast<long double>(tempo) * clicksPerBeat);
    return static_cast<std::uint64_t>(std::floor(frames + 0.5L));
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
    return static_cast<std::uint32_t>(m_sampleRate);
}

const ClickTrack::Sounds* ClickTrack::prepareSounds(std::string_view mainWav,
                                                    std::string_view accentWav,
                                                    SoundProblems& problems) {
    auto sounds = std::make_unique<Sounds>();
    const std::uint32_t rate = preparationRate();
    ClickSoundDecoder::Result main = ClickSoundDecoder::decode(mainWav, rate);
    problems.main = std::move(main.error);
    sounds->main = std::move(main.samples);
    // Same bytes (accent off) share the main sound instead of a second copy.
    if (!accentWav.empty() && accentWav != mainWav) {
        ClickSoundDecoder::Result accent = ClickSoundDecoder::decode(accentWav, rate);
        problems.accent = std::move(accent.error);
        sounds->accent = std::move(accent.samples);
    }
    sounds->counts = m_countWords;
    m_liveSounds.push_back(std::move(sounds));
    return m_liveSounds.back().get();
}

void ClickTrack::setCountIn(const std::vector<std::string>& words) {
    m_countWords.clear();
    for (const std::string& word : words)
        m_countWords.push_back(ClickSoundDecoder::decode(word, preparationRate()).samples);
    if (m_holdsSounds && !m_liveSounds.empty()) {
        // The sounds in use again, now with the words.
        const Sounds& current = *m_liveSounds.back();
        auto sounds = std::make_unique<Sounds>(Sounds{current.main, current.accent, m_countWords});
        m_liveSounds.push_back(std::move(sounds));
        Command replace{CommandType::setSounds};
        replace.sounds = m_liveSounds.back().get();
        issue(replace);
    }
    Command command{CommandType::setCountIn};
    command.keepsRunning = !m_countWords.empty();
    issue(command);
}

ClickTrack::SoundProblems ClickTrack::initialize(std::string_view mainWav,
                                                 std::string_view accentWav, double tempo,
                                                 int volume, bool ticksOn, int beatsPerBar,
                                                 int sampleRate) {
    m_sampleRate = sampleRate > 0 ? sampleRate : kDefaultSampleRate;
    SoundProblems problems;
    Command command;
    command.type = CommandType::initialize;
    command.sounds = prepareSounds(mainWav, accentWav, problems);
    command.tempo = clampTempo(tempo);
    command.volume = std::clamp(volume, 0, 100);
    command.ticksOn = ticksOn;
    command.beatsPerBar = std::max(1, beatsPerBar);
    m_tempo = command.tempo;
    ++m_generation;
    m_lastClickFrame.reset();
    m_playIssued = false;
    m_holdsSounds = true;
    issue(command);
    return problems;
}

void ClickTrack::play() {
    playAt(0);
}

void ClickTrack::playAt(std::uint64_t frame) {
    ++m_generation;
    m_lastClickFrame.reset();
    m_playIssued = m_holdsSounds;
    Command command{CommandType::play};
    command.frame = frame;
    issue(command);
}

void ClickTrack::stop() {
    ++m_generation;
    m_lastClickFrame.reset();
    m_playIssued = false;
    issue(Command{CommandType::stop});
}

// Full separation: each side keeps full level until the pan moves away from it, so the centre
// plays the click on both sides at full level and the extremes silence one side.
void ClickTrack::setSideGains(Command& command, double pan) {
    const double position = std::isnan(pan) ? 0.0 : std::clamp(pan, -1.0, 1.0);
    command.panLeft = static_cast<float>(std::min(1.0, 1.0 - position));
    command.panRight = static_cast<float>(std::min(1.0, 1.0 + position));
}

void ClickTrack::changeAt(std::uint64_t frame, const RunChange& change) {
    Command command{CommandType::changeAt};
    command.frame = frame;
    command.tempo = clampTempo(change.tempo);
    command.beatsPerBar = std::max(1, change.beatsPerBar);
    command.volume = std::clamp(change.volume, 0, 100);
    setSideGains(command, change.pan);
    command.pair = static_cast<std::uint32_t>(std::max(change.outputPair, 0));
    command.keepsRunning = change.keepsRunning;
    command.pattern = change.pattern;
    command.beat = std::clamp(change.beat, 0, command.beatsPerBar - 1);
    command.silentBefore = change.silentBefore;
    m_tempo = command.tempo;
    issue(command);
}

void ClickTrack::shiftAt(std::uint64_t expected, std::int64_t shift) {
    Command command{CommandType::shiftRun};
    command.frame = expected;
    command.shift = shift;
    issue(command);
}

std::optional<std::array<std::uint64_t, 2>> ClickTrack::nextBarLines() const {
    for (;;) {
        const std::uint32_t before = m_barLineSequence.load(std::memory_order_acquire);
        if (before & 1U) continue;
        const std::uint64_t first = m_barLineFirst.load(std::memory_order_relaxed);
        const std::uint64_t second = m_barLineSecond.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_barLineSequence.load(std::memory_order_relaxed) != before) continue;
        if (first == 0 && second == 0) return std::nullopt;
        return std::array<std::uint64_t, 2>{first, second};
    }
}

void ClickTrack::setTempo(double tempo) {
    Command command{CommandType::setTempo};
    command.tempo = clampTempo(tempo);
    m_tempo = command.tempo;
    issue(command);
}

void ClickTrack::setVolume(int volume) {
    Command command{CommandType::setVolume};
    command.volume = std::clamp(volume, 0, 100);
    issue(command);
}

void ClickTrack::setRoute(double pan, int outputPair) {
    Command command{CommandType::setRoute};
    setSideGains(command, pan);
    command.pair = static_cast<std::uint32_t>(std::max(outputPair, 0));
    issue(command);
}

void ClickTrack::setBeatsPerBar(int beatsPerBar) {
    Command command{CommandType::setBeatsPerBar};
    command.beatsPerBar = std::max(1, beatsPerBar);
    issue(command);
}

void ClickTrack::setPattern(const ClickPattern& pattern) {
    Command command{CommandType::setPattern};
    command.pattern = pattern;
    issue(command);
}

ClickTrack::SoundProblems ClickTrack::setSounds(std::string_view mainWav,
                                                std::string_view accentWav) {
    SoundProblems problems;
    Command command{CommandType::setSounds};
    command.sounds = prepareSounds(mainWav, accentWav, problems);
    m_holdsSounds = true;
    issue(command);
    return problems;
}

void ClickTrack::destroy() {
    ++m_generation;
    m_lastClickFrame.reset();
    m_playIssued = false;
    m_holdsSounds = false;
    issue(Command{CommandType::destroy});
}

void ClickTrack::issue(const Command& command) {
    collectRetired();
    flushBacklog();
    // Order matters more than promptness: once anything waits in the backlog, later commands
    // queue behind it.
    if (!m_backlog.empty() || !m_commands.push(command)) m_backlog.push_back(command);
}

void ClickTrack::flushBacklog() {
    while (!m_backlog.empty() && m_commands.push(m_backlog.front())) m_backlog.pop_front();
}

void ClickTrack::collectRetired() {
    const Sounds* sounds = nullptr;
    while (m_retired.pop(sounds)) {
        std::erase_if(m_liveSounds, [sounds](const auto& live) { return live.get() == sounds; });
    }
}

void ClickTrack::poll() {
    collectRetired();
    flushBacklog();
    TickRecord record;
    while (m_renderedTicks.pop(record)) {
        if (record.generation != m_generation) continue;
        m_pendingTicks.push_back(record);
        m_freshlyRendered.push_back(RenderedClick{record.tick, record.frame});
        m_lastClickFrame = record.frame;
    }
}

std::vector<ClickTrack::RenderedClick> ClickTrack::takeRendered() {
    return std::exchange(m_freshlyRendered, {});
}

std::optional<int> ClickTrack::takeHeardTick() {
    const std::uint64_t heard =
        m_heard != nullptr ? m_heard->heardNow() : std::numeric_limits<std::uint64_t>::max();
    // Strictly past: a clock that has not started reads 0, which must not release a click
    // rendered at frame 0. The cost is one frame.
    while (!m_pendingTicks.empty() && m_pendingTicks.front().frame < heard) {
        const TickRecord due = m_pendingTicks.front();
        m_pendingTicks.pop_front();
        // Whoever took the last tick may have stopped or restarted the click since; ticks of
        // the run that ended are dropped.
        if (due.generation == m_generation) return due.tick;
    }
    return std::nullopt;
}

int ClickTrack::msUntilHeard(std::uint64_t frame) const {
    const std::uint64_t heard = m_heard->heardNow();
    const std::uint32_t rate = std::max<std::uint32_t>(1, m_heard->sampleRate());
    // One frame past: a tick is released once its frame is strictly behind the listener.
    const std::uint64_t framesAhead = frame >= heard ? frame - heard + 1 : 0;
    const std::uint64_t ms = (framesAhead * 1000 + rate - 1) / rate;
    return static_cast<int>(std::min<std::uint64_t>(ms, std::numeric_limits<int>::max()));
}

std::optional<int> ClickTrack::msUntilDue() const {
    int interval = 0;
    if (!m_pendingTicks.empty() && m_heard != nullptr) {
        interval = std::max(1, msUntilHeard(m_pendingTicks.front().frame));
    } else if (m_playIssued && m_heard != nullptr && m_lastClickFrame) {
        // The next click is heard one beat after the last; by then it has long been rendered.
        const std::uint64_t rate = std::max<std::uint32_t>(1, m_heard->sampleRate());
        const auto beat = static_cast<std::uint64_t>(static_cast<double>(rate) * 60.0 / m_tempo);
        interval = std::max(kPlayingPollMs, msUntilHeard(*m_lastClickFrame + beat));
    } else if (m_playIssued || !m_pendingTicks.empty()) {
        interval = kPlayingPollMs;
    } else if (!m_backlog.empty() || m_liveSounds.size() > (m_holdsSounds ? 1U : 0U)) {
        interval = kHousekeepingPollMs;
    } else {
        return std::nullopt;
    }
    if (!m_backlog.empty()) interval = std::min(interval, kHousekeepingPollMs);
    return interval;
}

// ---- audio thread ----------------------------------------------------------------------------

void ClickTrack::renderAdd(const RenderBlock& block) noexcept {
    // Stream frames only move forward; should a new stream ever count from scratch, clicks and
    // voices placed on the old count would wait for frames that never come.
    if (block.firstFrame < m_audio.expectedFirstFrame) restartTimeline(block.firstFrame);
    m_audio.expectedFirstFrame = block.firstFrame + block.frames;
    while (const Command* command = m_commands.front()) {
        if (!applyCommand(*command, block.firstFrame)) break;
        m_commands.pop();
    }
    if (block.frames == 0 || block.interleavedStereo == nullptr || block.sampleRate == 0) return;
    if (m_audio.playing) {
        scheduleClicks(block.firstFrame, block.firstFrame + block.frames, block.sampleRate);
    }
    publishBarLines();
    mixVoices(block);
}

bool ClickTrack::applyCommand(const Command& command, std::uint64_t blockStart) noexcept {
    AudioState& a = m_audio;
    const bool swapsSounds = command.type == CommandType::initialize ||
                             command.type == CommandType::setSounds ||
                             command.type == CommandType::destroy;
    // Every set that may still need handing back must find room, or it would have to be freed
    // here; wait for the UI thread to empty the queue instead.
    if (swapsSounds && m_retired.freeSpace() < kMaxVoices + 1) return false;

    switch (command.type) {
        case CommandType::initialize:
            ++a.generation;
            a.playing = false;
            a.change.reset();
            replaceSounds(command.sounds);
            a.tempo = command.tempo;
            a.gain = static_cast<float>(command.volume) / 100.0F;
            a.ticksOn = command.ticksOn;
            a.beatsPerBar = command.beatsPerBar;
            a.initialized = true;
            break;
        case CommandType::changeAt:
            a.change = command;
            break;
        case CommandType::setCountIn:
            a.countIn = command.keepsRunning;
            break;
        case CommandType::play:
            ++a.generation;
            a.change.reset();
            if (!a.initialized || a.playing) break;
            a.playing = true;
            a.anchorFrame = std::max(blockStart, command.frame);
            a.clicksSinceAnchor = 0;
            a.hasClicked = false;
            a.nextTick = 0;
            a.nextClickInBeat = 0;
            a.runRate = 0;
            a.counting = a.countIn;
            break;
        case CommandType::stop:
            ++a.generation;
            a.playing = false;
            a.change.reset();
            break;
        case CommandType::setTempo:
            if (command.tempo == a.tempo) break;
            a.tempo = command.tempo;
            if (a.playing && a.hasClicked) reanchorAfterLastClick(blockStart);
            break;
        case CommandType::setVolume:
            a.gain = static_cast<float>(command.volume) / 100.0F;
            break;
        case CommandType::setRoute:
            a.panLeft = command.panLeft;
            a.panRight = command.panRight;
            a.pair = command.pair;
            break;
        case CommandType::setBeatsPerBar:
            a.beatsPerBar = command.beatsPerBar;
            break;
        case CommandType::setPattern:
            changeClicksPerBeat(clampClicksPerBeat(command.pattern.clicksPerBeat), blockStart);
            takePattern(command.pattern);
            break;
        case CommandType::setSounds:
            replaceSounds(command.sounds);
            break;
        case CommandType::destroy:
            ++a.generation;
            a.playing = false;
            a.initialized = false;
            replaceSounds(nullptr);
            break;
        case CommandType::shiftRun: {
            if (!a.playing || a.change || a.runRate == 0) break;
            if (barLineOfRun(0) != command.frame) break;
            // Counted from the next click, so an earlier one is not moved as well; one that would
            // now fall before this block is too late to move.
            const std::uint64_t next = a.anchorFrame + clickOffset(a.clicksSinceAnchor);
            if (command.shift < 0 && next < blockStart + static_cast<std::uint64_t>(-command.shift))
                break;
            a.anchorFrame = next + static_cast<std::uint64_t>(command.shift);
            a.clicksSinceAnchor = 0;
            break;
        }
    }
    return true;
}

void ClickTrack::restartTimeline(std::uint64_t blockStart) noexcept {
    for (Voice& voice : m_audio.voices) {
        if (voice.active) releaseVoice(voice);
    }
    m_audio.anchorFrame = blockStart;
    m_audio.clicksSinceAnchor = 0;
    m_audio.hasClicked = false;
}

std::uint64_t ClickTrack::clickOffset(std::uint64_t clicks) const noexcept {
    return framesToClick(clicks, m_audio.runRate, m_audio.tempo, m_audio.clicksPerBeat);
}

void ClickTrack::takePattern(const ClickPattern& pattern) noexcept {
    m_audio.groupStarts = pattern.groupStarts;
    m_audio.clicksPerBeat = clampClicksPerBeat(pattern.clicksPerBeat);
    m_audio.subdivisionGain =
        static_cast<float>(std::clamp(pattern.subdivisionVolume, 0, 100)) / 100.0F;
}

// The beat under way keeps its clicks; the next beat starts the new division, on the frame the
// old one gave it.
void ClickTrack::changeClicksPerBeat(std::uint32_t clicksPerBeat,
                                     std::uint64_t blockStart) noexcept {
    AudioState& a = m_audio;
    if (clicksPerBeat == a.clicksPerBeat) return;
    if (a.playing && a.hasClicked && a.runRate != 0) {
        const std::uint32_t toBeat = (a.clicksPerBeat - a.nextClickInBeat) % a.clicksPerBeat;
        a.anchorFrame =
            std::max(blockStart, a.anchorFrame + clickOffset(a.clicksSinceAnchor + toBeat));
        a.clicksSinceAnchor = 0;
        // Clicks left in the old beat are dropped: the next click is the beat.
        a.nextClickInBeat = 0;
    }
    a.clicksPerBeat = clicksPerBeat;
}

void ClickTrack::reanchorAfterLastClick(std::uint64_t blockStart) noexcept {
    AudioState& a = m_audio;
    a.anchorFrame = a.lastClickFrame;
    a.clicksSinceAnchor = 1;
    // Speeding up may put the next click in the past: it then sounds now and counts from here.
    if (a.anchorFrame + clickOffset(1) < blockStart) {
        a.anchorFrame = blockStart;
        a.clicksSinceAnchor = 0;
    }
}

void ClickTrack::scheduleClicks(std::uint64_t blockStart, std::uint64_t blockEnd,
                                std::uint32_t sampleRate) noexcept {
    AudioState& a = m_audio;
    if (sampleRate != a.runRate) {
        a.runRate = sampleRate;
        if (a.hasClicked) reanchorAfterLastClick(blockStart);
    }
    for (;;) {
        std::uint64_t next = a.anchorFrame + clickOffset(a.clicksSinceAnchor);
        if (next < blockStart) {
            a.anchorFrame = blockStart;
            a.clicksSinceAnchor = 0;
            next = blockStart;
        }
        if (a.change && (a.change->frame <= next || a.change->silentBefore)) {
            if (a.change->frame < blockEnd) {
                applyChange(std::max(a.change->frame, blockStart));
                if (!a.playing) return;
                continue;
            }
            if (a.change->silentBefore) return;
        }
        if (next >= blockEnd) return;
        startClick(next);
        a.lastClickFrame = next;
        a.hasClicked = true;
        ++a.clicksSinceAnchor;
    }
}

void ClickTrack::applyChange(std::uint64_t frame) noexcept {
    AudioState& a = m_audio;
    const Command change = *a.change;
    a.change.reset();
    a.tempo = change.tempo;
    a.beatsPerBar = change.beatsPerBar;
    a.gain = static_cast<float>(change.volume) / 100.0F;
    a.panLeft = change.panLeft;
    a.panRight = change.panRight;
    a.pair = change.pair;
    a.anchorFrame = frame;
    a.clicksSinceAnchor = 0;
    a.nextTick = change.beat;
    a.nextClickInBeat = 0;
    a.counting = false;
    takePattern(change.pattern);
    if (!change.keepsRunning) a.playing = false;
}

std::uint64_t ClickTrack::barLineOfRun(std::uint32_t bars) const noexcept {
    const AudioState& a = m_audio;
    const auto beats = static_cast<std::uint32_t>(a.beatsPerBar);
    const std::uint32_t perBeat = a.clicksPerBeat;
    const std::uint32_t toBeat = (perBeat - a.nextClickInBeat) % perBeat;
    const std::uint64_t toBar =
        toBeat + std::uint64_t{(beats - a.nextTick % beats) % beats} * perBeat;
    return a.anchorFrame +
           clickOffset(a.clicksSinceAnchor + toBar + std::uint64_t{bars} * beats * perBeat);
}

void ClickTrack::publishBarLines() noexcept {
    const AudioState& a = m_audio;
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    if (a.playing && a.runRate != 0) {
        if (!a.change) {
            first = barLineOfRun(0);
            second = barLineOfRun(1);
        } else if (a.change->keepsRunning) {
            // The run that takes over on a waiting change's bar line sets the bars from there
            // on; a change that ends the click leaves none.
            const auto beats = static_cast<std::uint64_t>(a.change->beatsPerBar);
            const auto toBar = (beats - static_cast<std::uint64_t>(a.change->beat) % beats) % beats;
            first = a.change->frame + framesToClick(toBar, a.runRate, a.change->tempo);
            second = a.change->frame + framesToClick(toBar + beats, a.runRate, a.change->tempo);
        }
    }
    const std::uint32_t sequence = m_barLineSequence.load(std::memory_order_relaxed);
    m_barLineSequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    m_barLineFirst.store(first, std::memory_order_relaxed);
    m_barLineSecond.store(second, std::memory_order_relaxed);
    m_barLineSequence.store(sequence + 2, std::memory_order_release);
}

void ClickTrack::startClick(std::uint64_t frame) noexcept {
    AudioState& a = m_audio;
    const std::uint32_t inBeat = a.nextClickInBeat;
    a.nextClickInBeat = (inBeat + 1) % a.clicksPerBeat;
    if (inBeat == 0) {
        startBeat(frame);
        return;
    }
    // The count-in's words stand alone: nothing clicks between them.
    if (a.sounds == nullptr || a.beatSpoken) return;
    startVoice(a.sounds->main, a.gain * a.subdivisionGain, frame);
}

void ClickTrack::startBeat(std::uint64_t frame) noexcept {
    AudioState& a = m_audio;
    const std::uint32_t tick = a.nextTick++;
    // The count-in speaks the run's first bar, then gives way to the clicks.
    const bool spoken = a.counting;
    a.beatSpoken = spoken;
    if (spoken && tick + 1 >= static_cast<std::uint32_t>(a.beatsPerBar)) a.counting = false;
    if (a.ticksOn) {
        // A full queue means the UI thread is stuck; losing a lamp flash beats blocking audio.
        m_renderedTicks.push(TickRecord{static_cast<int>(tick & 0x7fffffffU), a.generation, frame});
    }
    if (a.sounds == nullptr) return;
    startVoice(samplesFor(*a.sounds, tick, spoken), a.gain * beatLevel(tick, spoken), frame);
}

void ClickTrack::startVoice(const std::vector<float>& samples, float gain,
                            std::uint64_t frame) noexcept {
    AudioState& a = m_audio;
    if (samples.empty() || gain <= 0.0F) return;
    Voice* slot = &a.voices[0];
    for (Voice& voice : a.voices) {
        if (!voice.active) {
            slot = &voice;
            break;
        }
        if (voice.startFrame < slot->startFrame) slot = &voice;
    }
    if (slot->active) releaseVoice(*slot);
    *slot = Voice{a.sounds,         samples.data(),    samples.size(), frame,
                  gain * a.panLeft, gain * a.panRight, a.pair,         true};
}

const std::vector<float>& ClickTrack::samplesFor(const Sounds& sounds, std::uint32_t tick,
                                                 bool spoken) const noexcept {
    if (spoken && tick < sounds.counts.size() && !sounds.counts[tick].empty())
        return sounds.counts[tick];
    const std::uint32_t beat = tick % static_cast<std::uint32_t>(m_audio.beatsPerBar);
    const bool accent = beat == 0 || (beat < 32 && (m_audio.groupStarts >> beat & 1U) != 0);
    return accent && !sounds.accent.empty() ? sounds.accent : sounds.main;
}

float ClickTrack::beatLevel(std::uint32_t tick, bool spoken) const noexcept {
    const std::uint32_t beat = tick % static_cast<std::uint32_t>(m_audio.beatsPerBar);
    const bool opensGroup = beat != 0 && beat < 32 && (m_audio.groupStarts >> beat & 1U) != 0;
    return opensGroup && !spoken ? ClickPattern::kGroupAccentLevel : 1.0F;
}

void ClickTrack::mixVoices(const RenderBlock& block) noexcept {
    const std::uint64_t blockStart = block.firstFrame;
    for (Voice& voice : m_audio.voices) {
        if (!voice.active) continue;
        const std::uint64_t outStart =
            voice.startFrame > blockStart ? voice.startFrame - blockStart : 0;
        if (outStart >= block.frames) continue;
        const std::uint64_t played = blockStart + outStart - voice.startFrame;
        const std::uint64_t count =
            std::min<std::uint64_t>(block.frames - outStart, voice.length - played);
        const float* source = voice.samples + played;
        float* out = block.pair(voice.pair) + 2 * outStart;
        for (std::uint64_t i = 0; i < count; ++i) {
            out[2 * i] += source[i] * voice.gainLeft;
            out[2 * i + 1] += source[i] * voice.gainRight;
        }
        if (played + count >= voice.length) releaseVoice(voice);
    }
}

void ClickTrack::replaceSounds(const Sounds* sounds) noexcept {
    const Sounds* previous = m_audio.sounds;
    m_audio.sounds = sounds;
    if (previous != sounds) retireIfUnused(previous);
}

void ClickTrack::releaseVoice(Voice& voice) noexcept {
    voice.active = false;
    retireIfUnused(voice.owner);
}

void ClickTrack::retireIfUnused(const Sounds* sounds) noexcept {
    if (sounds == nullptr || sounds == m_audio.sounds) return;
    for (const Voice& voice : m_audio.voices) {
        if (voice.active && voice.owner == sounds) return;
    }
    // Room was checked before the set was let go of; were it ever missing, keeping the set
    // alive until the generator goes is the only safe choice here.
    m_retired.push(sounds);
}

}  // namespace velmora
