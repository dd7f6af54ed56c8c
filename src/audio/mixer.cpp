/*
 * Turns queued engine commands into sound: voices are mixed into stereo pairs, scaled by the
 * master volume, joined by the attached sources and written as interleaved output. Each render
 * call publishes its timing, drains the command queue, then works in chunks cut at the frames
 * where scheduled commands fall due. A command is applied at once, folded into a start that still
 * waits, or kept in the scheduled list until its frame. Ended voices hand their slots back through
 * the live table and the retired queue, and leave their loop phase behind so that a later start
 * can follow it. The count of rendered frames is the clock for all of this, and the published
 * timing lets other threads work out which frame is being heard.
 */
#include "mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <type_traits>
#include <variant>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
// Where this is not defined, DenormalGuard is an empty class and render runs with the thread's own
// floating-point settings.
#define VELMORA_HAS_MXCSR 1
#endif

namespace velmora {
namespace {

// Decaying filter tails reach denormal range, where x86 arithmetic gets slow enough to miss a
// deadline; flushing them to zero is inaudible. Restored on exit so the calling thread keeps
// its own settings.
class DenormalGuard {
  public:
#ifdef VELMORA_HAS_MXCSR
    DenormalGuard() noexcept : m_saved(_mm_getcsr()) {
        // The flags are ORed into the saved word, so the rounding mode and exception masks of the
        // calling thread stay as they were.
        _mm_setcsr(m_saved | kFlushToZero | kDenormalsAreZero);
    }
    ~DenormalGuard() {
        _mm_setcsr(m_saved);
    }

  private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned m_saved;
#endif
};

// Stamps from publishTiming are subtracted from later readings in heardFramePosition, so both must
// come from this one clock; a steady clock does not jump when the system time is changed.
std::int64_t steadyNanoseconds() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Mixer::Mixer(std::uint32_t sampleRate) : m_sampleRate(sampleRate) {}

// A voice is handed the rate when it starts, so a change made here reaches the voices started
// afterwards.
void Mixer::setSampleRate(std::uint32_t sampleRate) noexcept {
    m_sampleRate.store(sampleRate);
}

void Mixer::setOutputChannels(std::uint32_t channels) noexcept {
    // At least two channels, so there is always a first pair for renderChunk to mix into and for
    // the sources to receive.
    m_outputChannels.store(std::clamp<std::uint32_t>(channels, 2, kMaxOutputChannels));
}

// The ramp length follows the sample rate, so volume changes take the same time at any rate. If it
// rounds to 0, LinearRamp jumps straight to the target.
std::uint32_t Mixer::declickFrames() const noexcept {
    return static_cast<std::uint32_t>(std::lround(kDeclickSeconds * sampleRate()));
}

bool Mixer::attachSource(AudioSource* source) noexcept {
    // A source that already holds a slot keeps it and gets no second one, which would add its
    // sound twice per chunk.
    for (auto& slot : m_sources)
        if (slot.load() == source) return true;
    for (auto& slot : m_sources) {
        AudioSource* expected = nullptr;
        // The exchange succeeds only on a slot that is still empty, so two threads attaching
        // different sources cannot overwrite each other's pointer. With no empty slot left the
        // result is false.
        if (slot.compare_exchange_strong(expected, source)) return true;
    }
    return false;
}

void Mixer::detachSource(AudioSource* source) noexcept {
    for (auto& slot : m_sources) {
        AudioSource* expected = source;
        slot.compare_exchange_strong(expected, nullptr);
    }
    // A block that loaded the pointer before it was cleared may still be using it.
    while (m_rendering.load()) std::this_thread::yield();
}

// Touches the same voices, list and queue as render, so the two must not run at the same time.
void Mixer::resetVoicesAndVolume() noexcept {
    // Queued commands are taken first so that their effects are wiped too; left in the queue, an
    // old start would sound in the next render.
    applyPendingCommands();
    stopAllVoices();
    m_globalVolume.set(1.0);
}

void Mixer::applyPendingCommands() noexcept {
    EngineCommand command;
    while (m_commands.pop(command)) accept(command);
}

void Mixer::accept(const EngineCommand& command) noexcept {
    using namespace engine_command;
    const VoiceHandle handle = voiceOf(command);
    const std::uint64_t atFrame = atFrameOf(command);
    if (!std::holds_alternative<Play>(command) && handle != 0) {
        // Example: a start waits for frame 2000 and a volume change arrives for frame 1500.
        // Nothing sounds at 1500, so the change becomes part of the start. A change for frame 2500
        // does not pass this test and is scheduled on its own.
        if (Play* start = waitingStart(handle); start != nullptr && atFrame <= start->atFrame) {
            keepForStart(*start, command);
            return;
        }
    }
    const std::uint64_t now = m_framesRendered.load(std::memory_order_relaxed);
    // A frame of 0, or any frame already rendered, means now. With 48000 frames rendered, a
    // command for 48000 applies here and one for 48100 waits.
    if (atFrame <= now) {
        // Given now, a fade-out supersedes whatever still waits for its voice, and a master
        // volume the one still waiting for a bar line: the latest word is the musician's.
        if (std::holds_alternative<FadeOut>(command)) dropScheduled(handle);
        if (std::holds_alternative<SetGlobalVolume>(command)) dropScheduledGlobalVolume();
        apply(command);
        return;
    }
    // A full list has no room to wait in: the command applies at once rather than never.
    if (m_scheduledCount == kMaxScheduled) {
        apply(command);
        return;
    }
    // The list stays in order of arrival, not of time, which is why nextScheduledFrame looks
    // through all of it.
    m_scheduled[m_scheduledCount++] = command;
}

// The pointer leads into the scheduled list, so it holds only until the list is next compacted.
engine_command::Play* Mixer::waitingStart(VoiceHandle handle) noexcept {
    for (std::uint32_t i = 0; i < m_scheduledCount; ++i) {
        auto* play = std::get_if<engine_command::Play>(&m_scheduled[i]);
        if (play != nullptr && play->handle == handle) return play;
    }
    return nullptr;
}

// A voice still waiting for its frame takes the commands meant for it as the musician gave
// them: an end takes the start back (nothing is heard), a setting becomes part of the start.
void Mixer::keepForStart(engine_command::Play& start, const EngineCommand& command) noexcept {
    using namespace engine_command;
    std::visit(
        [this, &start](const auto& change) noexcept {
            using Change = std::decay_t<decltype(change)>;
            if constexpr (std::is_same_v<Change, Stop> || std::is_same_v<Change, FadeOut>) {
                // This also removes the start itself and compacts the list, so the start reference
                // may now name a different command and must not be used after this call.
                dropScheduled(change.handle);
            } else if constexpr (std::is_same_v<Change, SetVolume>) {
                // Written straight into the start, so the voice begins at this volume and needs no
                // ramp from the old one.
                start.volume = change.volume;
            } else if constexpr (std::is_same_v<Change, SetMix>) {
                start.volume = change.volume;
                start.left = change.left;
                start.right = change.right;
                start.pair = change.pair;
            } else if constexpr (std::is_same_v<Change, SetFilters>) {
                start.filters = change.filters;
            } else {
                // A start and the global volume name no waiting voice: accept keeps them away.
                static_assert(std::is_same_v<Change, Play> ||
                              std::is_same_v<Change, SetGlobalVolume>);
            }
        },
        command);
}

// Compacts in place: the write index never passes the read index, so no entry is overwritten
// before it has been looked at.
void Mixer::dropScheduledGlobalVolume() noexcept {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < m_scheduledCount; ++i)
        if (!std::holds_alternative<engine_command::SetGlobalVolume>(m_scheduled[i]))
            m_scheduled[kept++] = m_scheduled[i];
    m_scheduledCount = kept;
}

std::uint64_t Mixer::nextScheduledFrame() const noexcept {
    // An empty list gives the largest value, which leaves the chunk size in render limited only by
    // the other two bounds.
    std::uint64_t next = std::numeric_limits<std::uint64_t>::max();
    for (std::uint32_t i = 0; i < m_scheduledCount; ++i)
        next = std::min(next, atFrameOf(m_scheduled[i]));
    return next;
}

void Mixer::applyDue(std::uint64_t frame) noexcept {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < m_scheduledCount; ++i) {
        if (atFrameOf(m_scheduled[i]) <= frame)
            apply(m_scheduled[i]);
        else
            m_scheduled[kept++] = m_scheduled[i];
    }
    m_scheduledCount = kept;
}

// Removes what waits for one voice, or the whole list when the handle is 0, as stopAllVoices asks.
// The order of the remaining commands is kept.
void Mixer::dropScheduled(VoiceHandle handle) noexcept {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < m_scheduledCount; ++i) {
        const EngineCommand& command = m_scheduled[i];
        if (handle != 0 && voiceOf(command) != handle) {
            m_scheduled[kept++] = command;
            continue;
        }
        // A voice that never started still hands its slot back to the UI thread.
        if (const auto* play = std::get_if<engine_command::Play>(&command)) {
            const std::uint32_t slot = voiceSlotOf(play->handle);
            if (slot < kMaxVoices) {
                VoiceHandle expected = play->handle;
                // Cleared only if the entry still holds this very handle, so a newer voice in the
                // same slot is left alone.
                m_live[slot].compare_exchange_strong(expected, 0);
            }
            m_retired.push(play->handle);
        }
    }
    m_scheduledCount = kept;
}

// Finds where a new loop must begin to be at the same relative point as the voice it follows,
// whether that voice still plays or has recently ended. The answer is 0, the loop's start, when
// there is nothing to follow, no audio, an empty loop, or no record of the voice.
std::uint64_t Mixer::followedPosition(const engine_command::Play& play) const noexcept {
    if (play.follow == 0 || play.audio == nullptr) return 0;
    const std::uint64_t newLength = play.audio->frames();
    if (newLength == 0) return 0;
    std::uint64_t position = 0;
    std::uint64_t length = 0;
    const std::uint32_t slot = voiceSlotOf(play.follow);
    if (slot < kMaxVoices && m_voices[slot].handle() == play.follow) {
        position = m_voices[slot].position();
        length = m_voices[slot].length();
    } else {
        const std::uint64_t now = m_framesRendered.load(std::memory_order_relaxed);
        for (const EndedPhase& ended : m_endedPhases) {
            // The length check also guards the remainder below against division by zero. Example:
            // a loop of 1000 frames ended at position 900, 300 frames ago, so it would now be at
            // 1200 % 1000 = 200.
            if (ended.handle != play.follow || ended.length == 0) continue;
            // Where the loop would be had it played on.
            position = (ended.position + (now - ended.frame)) % ended.length;
            length = ended.length;
        }
    }
    if (length == 0) return 0;
    // The phase is carried over as a fraction because the loops may differ in length: position
    // 30000 of 40000 is 0.75, which becomes frame 60000 in a loop of 80000.
    const double fraction = static_cast<double>(position % length) / static_cast<double>(length);
    return static_cast<std::uint64_t>(fraction * static_cast<double>(newLength));
}

void Mixer::apply(const EngineCommand& command) noexcept {
    std::visit([this](const auto& alternative) noexcept { apply(alternative); }, command);
}

void Mixer::apply(const engine_command::SetGlobalVolume& change) noexcept {
    // The ramp starts from the current value, so a change arriving in the middle of another one
    // bends the gain without a jump.
    m_globalVolume.rampTo(change.volume, declickFrames());
}

void Mixer::stopAllVoices() noexcept {
    dropScheduled(0);
    for (std::uint32_t slot = 0; slot < kMaxVoices; ++slot)
        if (m_voices[slot].active()) retire(slot);
}

void Mixer::apply(const engine_command::Play& play) noexcept {
    const std::uint32_t slot = voiceSlotOf(play.handle);
    if (slot >= kMaxVoices) return;
    Voice& voice = m_voices[slot];
    if (voice.active()) retire(slot);  // not expected: the UI reuses a slot only once retired
    // The followed position is worked out before start overwrites the slot and after any retire
    // above, so a voice just pushed out of this slot can still be followed through its recorded
    // phase.
    voice.start(play, sampleRate(), followedPosition(play));
}

Voice* Mixer::playing(VoiceHandle handle) noexcept {
    const std::uint32_t slot = voiceSlotOf(handle);
    // The whole handle is compared, not just the slot, so a late command for an ended voice cannot
    // touch the one that took its place.
    if (handle == 0 || slot >= kMaxVoices || m_voices[slot].handle() != handle) return nullptr;
    return &m_voices[slot];
}

void Mixer::apply(const engine_command::Stop& stop) noexcept {
    dropScheduled(stop.handle);
    // Ends the voice on this frame with no ramp; FadeOut is the gradual way.
    if (playing(stop.handle) != nullptr) retire(voiceSlotOf(stop.handle));
}

void Mixer::apply(const engine_command::SetVolume& change) noexcept {
    if (Voice* voice = playing(change.handle)) voice->setVolume(change.volume, declickFrames());
}

void Mixer::apply(const engine_command::SetMix& change) noexcept {
    Voice* voice = playing(change.handle);
    if (voice == nullptr) return;
    voice->setVolume(change.volume, declickFrames());
    // Route and volume get the same ramp length, so both parts of the change arrive together.
    voice->setRoute(change.pair, change.left, change.right, declickFrames());
}

void Mixer::apply(const engine_command::SetFilters& change) noexcept {
    if (Voice* voice = playing(change.handle)) voice->setFilters(change.filters);
}

void Mixer::apply(const engine_command::FadeOut& fade) noexcept {
    Voice* voice = playing(fade.handle);
    if (voice == nullptr) return;
    voice->fadeVolume(0.0, fade.frames);
    // Same count as the fade: a shorter one would cut the voice while it is still audible, a
    // longer one would keep a silent voice in its slot.
    voice->scheduleStop(fade.frames);
}

void Mixer::retire(std::uint32_t slot) noexcept {
    const VoiceHandle handle = m_voices[slot].handle();
    // The phase is noted before clear, while the voice still has its position and length. The
    // records form a ring, so the oldest is overwritten once all are in use.
    m_endedPhases[m_nextEndedPhase] = {handle, m_voices[slot].position(), m_voices[slot].length(),
                                       m_framesRendered.load(std::memory_order_relaxed)};
    m_nextEndedPhase = (m_nextEndedPhase + 1) % kEndedPhases;
    m_voices[slot].clear();
    VoiceHandle expected = handle;
    m_live[slot].compare_exchange_strong(expected, 0);
    // Cannot overflow: a slot is reused only after the UI thread took its retirement.
    m_retired.push(handle);
}

void Mixer::render(float* out, std::uint32_t frames, const RenderTiming& timing) noexcept {
    m_rendering.store(true);
    DenormalGuard denormals;
    // Timing is published before any frame of this call is counted, so the stamp and delay belong
    // to the first frame of the block.
    publishTiming(m_framesRendered.load(std::memory_order_relaxed), timing);
    applyPendingCommands();
    const std::uint32_t channels = outputChannels();
    while (frames > 0) {
        // A command waiting for a frame inside this block splits the block there, so it takes
        // effect on exactly that frame.
        const std::uint64_t position = m_framesRendered.load(std::memory_order_relaxed);
        // Must run before the subtraction below, which is unsigned and expects the remaining
        // commands to lie beyond this position.
        applyDue(position);
        const std::uint64_t untilScheduled = nextScheduledFrame() - position;
        // Example: at position 1000 with 512 frames to go and a command due at 1100, this chunk is
        // 100 frames and the command takes effect at the start of the next. The block limit keeps
        // a chunk within the mixer's working buffers.
        const auto chunk = static_cast<std::uint32_t>(
            std::min<std::uint64_t>({frames, kMaxBlockFrames, untilScheduled}));
        if (channels == 2) {
            // A stereo device is the first pair itself: nothing to spread.
            renderChunk(&out, 1, chunk);
        } else {
            renderSpread(out, channels, chunk);
        }
        out += std::size_t{channels} * chunk;
        frames -= chunk;
    }
    m_rendering.store(false);
}

void Mixer::renderSpread(float* out, std::uint32_t channels, std::uint32_t frames) noexcept {
    // Rounded up for an odd count: 5 channels use 3 pairs, and the right side of the last pair is
    // mixed but not copied out.
    const std::uint32_t pairCount = (channels + 1) / 2;
    std::array<float*, kMaxPairs> pairs{};
    for (std::uint32_t pair = 0; pair < pairCount; ++pair) pairs[pair] = m_pairBuffers[pair].data();
    renderChunk(pairs.data(), pairCount, frames);
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        float* outFrame = out + std::size_t{channels} * frame;
        // Channel 3 of frame 10 is the right side of pair 1, read from index 21.
        for (std::uint32_t channel = 0; channel < channels; ++channel)
            outFrame[channel] = pairs[channel / 2][2 * frame + channel % 2];
    }
}

void Mixer::renderChunk(float* const* pairs, std::uint32_t pairCount,
                        std::uint32_t frames) noexcept {
    // Voices mix into these buffers, so each chunk has to start from silence.
    for (std::uint32_t pair = 0; pair < pairCount; ++pair)
        std::fill(pairs[pair], pairs[pair] + 2 * frames, 0.0f);
    for (std::uint32_t slot = 0; slot < kMaxVoices; ++slot) {
        Voice& voice = m_voices[slot];
        if (!voice.active()) continue;
        // A pair the device lacks (the stream reopened smaller) falls back to the first.
        float* mix = pairs[voice.pair() < pairCount ? voice.pair() : 0];
        // A false result means the voice has ended; it is retired only after its last frames went
        // into the mix.
        if (!voice.render(mix, frames, m_scratch.data(), m_filterSignal.data(), m_filterDry.data()))
            retire(slot);
    }

    if (m_globalVolume.active()) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            // One gain per frame for both sides of every pair keeps the stereo image still during
            // the ramp. Past the end of the ramp next() returns the target, so a chunk may outlast
            // it.
            const auto gain = static_cast<float>(m_globalVolume.next(i));
            for (std::uint32_t pair = 0; pair < pairCount; ++pair) {
                pairs[pair][2 * i] *= gain;
                pairs[pair][2 * i + 1] *= gain;
            }
        }
        // Only after the loop, because next() counts from the last frame the ramp has produced.
        m_globalVolume.advance(frames);
    } else if (m_globalVolume.current() != 1.0) {
        const auto gain = static_cast<float>(m_globalVolume.current());
        for (std::uint32_t pair = 0; pair < pairCount; ++pair)
            for (std::uint32_t i = 0; i < 2 * frames; ++i) pairs[pair][i] *= gain;
    }

    const std::uint64_t firstFrame = m_framesRendered.load(std::memory_order_relaxed);
    const RenderBlock block{pairs[0], frames, firstFrame, sampleRate(), pairs, pairCount};
    // Sources are added after the master gain, so the global volume does not scale them here.
    for (auto& slot : m_sources)
        if (AudioSource* source = slot.load(std::memory_order_acquire)) source->renderAdd(block);
    // Counted only once the whole chunk is mixed, so voices retired and sources called above still
    // see the chunk's first frame as the current position.
    m_framesRendered.store(firstFrame + frames, std::memory_order_release);
}

// Publishes the fields as one set without a lock. The sequence is odd while they are being written
// and even when they are complete, for example 6, 7, 8. Plain load and store suffice for the
// counter because one thread writes it.
void Mixer::publishTiming(std::uint64_t firstFrame, const RenderTiming& timing) noexcept {
    const std::uint32_t sequence = m_timingSequence.load(std::memory_order_relaxed);
    m_timingSequence.store(sequence + 1, std::memory_order_relaxed);
    // Keeps the odd number ahead of the fields: a reader that picks up any new field is then sure
    // to find the sequence changed on its second look.
    std::atomic_thread_fence(std::memory_order_release);
    m_timingFirstFrame.store(firstFrame, std::memory_order_relaxed);
    m_timingDelaySeconds.store(timing.outputDelaySeconds, std::memory_order_relaxed);
    // The stamp is 0 when not rendering in real time, so readers must check the real-time flag
    // before using it.
    m_timingStampNs.store(timing.realTime ? steadyNanoseconds() : 0, std::memory_order_relaxed);
    m_timingRealTime.store(timing.realTime, std::memory_order_relaxed);
    m_timingBlock.store(m_timingBlock.load(std::memory_order_relaxed) + 1,
                        std::memory_order_relaxed);
    m_timingStream.store(m_streams.load(std::memory_order_relaxed), std::memory_order_relaxed);
    m_timingSequence.store(sequence + 2, std::memory_order_release);
}

OutputAnchor Mixer::outputAnchor() const noexcept {
    OutputAnchor anchor;
    for (;;) {
        const std::uint32_t before = m_timingSequence.load(std::memory_order_acquire);
        // An odd number means a write is under way, so the read starts again.
        if (before & 1u) continue;
        anchor.firstFrame = m_timingFirstFrame.load(std::memory_order_relaxed);
        anchor.delayNs = static_cast<std::int64_t>(
            std::llround(m_timingDelaySeconds.load(std::memory_order_relaxed) * 1e9));
        anchor.renderedNs = m_timingStampNs.load(std::memory_order_relaxed);
        anchor.realTime = m_timingRealTime.load(std::memory_order_relaxed);
        anchor.block = m_timingBlock.load(std::memory_order_relaxed);
        anchor.stream = m_timingStream.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // Accepted only if no write began or finished meanwhile; a read that started at 6 and ends
        // at 7 or 8 may mix two blocks and is repeated.
        if (m_timingSequence.load(std::memory_order_relaxed) == before) break;
    }
    anchor.sampleRate = sampleRate();
    return anchor;
}

// Estimates the frame now leaving the output. Without real-time output there is no delay to allow
// for, so the rendered count itself is the answer.
std::uint64_t Mixer::heardFramePosition() const noexcept {
    const OutputAnchor anchor = outputAnchor();
    const std::uint64_t rendered = framesRendered();
    if (!anchor.realTime) return rendered;
    // Negative until the block's first frame comes out. Example at 48000 Hz: first frame 48000,
    // delay 20 ms, stamped 5 ms ago gives -0.015 s, or 720 frames back, so frame 47280 is heard.
    const double elapsed =
        static_cast<double>(steadyNanoseconds() - anchor.renderedNs - anchor.delayNs) * 1e-9;
    const double position = static_cast<double>(anchor.firstFrame) + elapsed * sampleRate();
    // Just after the start the output delay can reach back before frame 0; converting a negative
    // value to unsigned would be undefined.
    if (position <= 0.0) return 0;
    // The clock runs on even if rendering stalls, so the estimate is held to the frames that
    // exist.
    return std::min(rendered, static_cast<std::uint64_t>(position));
}

}  // namespace velmora
