#include "mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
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

std::int64_t steadyNanoseconds() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Mixer::Mixer(std::uint32_t sampleRate) : m_sampleRate(sampleRate) {}

void Mixer::setSampleRate(std::uint32_t sampleRate) noexcept {
    m_sampleRate.store(sampleRate);
}

void Mixer::setOutputChannels(std::uint32_t channels) noexcept {
    m_outputChannels.store(std::clamp<std::uint32_t>(channels, 2, kMaxOutputChannels));
}

std::uint32_t Mixer::declickFrames() const noexcept {
    return static_cast<std::uint32_t>(std::lround(kDeclickSeconds * sampleRate()));
}

bool Mixer::attachSource(AudioSource* source) noexcept {
    for (auto& slot : m_sources)
        if (slot.load() == source) return true;
    for (auto& slot : m_sources) {
        AudioSource* expected = nullptr;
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

void Mixer::resetVoicesAndVolume() noexcept {
    applyPendingCommands();
    EngineCommand stopAll;
    stopAll.type = EngineCommand::Type::stopAll;
    apply(stopAll);
    m_globalVolume.set(1.0);
}

void Mixer::applyPendingCommands() noexcept {
    EngineCommand command;
    while (m_commands.pop(command)) accept(command);
}

void Mixer::accept(const EngineCommand& command) noexcept {
    using Type = EngineCommand::Type;
    if (command.type != Type::play && command.handle != 0) {
        if (EngineCommand* start = waitingStart(command.handle);
            start != nullptr && command.atFrame <= start->atFrame) {
            keepForStart(*start, command);
            return;
        }
    }
    const std::uint64_t now = m_framesRendered.load(std::memory_order_relaxed);
    if (command.atFrame <= now) {
        // Given now, a fade-out supersedes whatever still waits for its voice, and a master
        // volume the one still waiting for a bar line: the latest word is the musician's.
        if (command.type == Type::fadeOut && command.handle != 0) dropScheduled(command.handle);
        if (command.type == Type::setGlobalVolume) dropScheduledGlobalVolume();
        apply(command);
        return;
    }
    // A full list has no room to wait in: the command applies at once rather than never.
    if (m_scheduledCount == kMaxScheduled) {
        apply(command);
        return;
    }
    m_scheduled[m_scheduledCount++] = command;
}

EngineCommand* Mixer::waitingStart(VoiceHandle handle) noexcept {
    for (std::uint32_t i = 0; i < m_scheduledCount; ++i) {
        EngineCommand& command = m_scheduled[i];
        if (command.type == EngineCommand::Type::play && command.handle == handle) return &command;
    }
    return nullptr;
}

// A voice still waiting for its frame takes the commands meant for it as the musician gave
// them: an end takes the start back (nothing is heard), a setting becomes part of the start,
// and anything else applies on the start's frame, after it.
void Mixer::keepForStart(EngineCommand& start, const EngineCommand& command) noexcept {
    using Type = EngineCommand::Type;
    switch (command.type) {
        case Type::stop:
        case Type::fadeOut:
            dropScheduled(command.handle);
            return;
        case Type::setVolume:
            start.value = command.value;
            return;
        case Type::setPan:
            start.left = command.left;
            start.right = command.right;
            return;
        case Type::setMix:
            start.value = command.value;
            start.left = command.left;
            start.right = command.right;
            start.pair = command.pair;
            return;
        case Type::setFilters:
            start.filters = command.filters;
            return;
        default:
            break;
    }
    if (m_scheduledCount == kMaxScheduled) return;  // no room: the start keeps what it has
    EngineCommand later = command;
    later.atFrame = start.atFrame;
    m_scheduled[m_scheduledCount++] = later;
}

void Mixer::dropScheduledGlobalVolume() noexcept {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < m_scheduledCount; ++i)
        if (m_scheduled[i].type != EngineCommand::Type::setGlobalVolume)
            m_scheduled[kept++] = m_scheduled[i];
    m_scheduledCount = kept;
}

std::uint64_t Mixer::nextScheduledFrame() const noexcept {
    std::uint64_t next = std::numeric_limits<std::uint64_t>::max();
    for (std::uint32_t i = 0; i < m_scheduledCount; ++i)
        next = std::min(next, m_scheduled[i].atFrame);
    return next;
}

void Mixer::applyDue(std::uint64_t frame) noexcept {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < m_scheduledCount; ++i) {
        if (m_scheduled[i].atFrame <= frame)
            apply(m_scheduled[i]);
        else
            m_scheduled[kept++] = m_scheduled[i];
    }
    m_scheduledCount = kept;
}

void Mixer::dropScheduled(VoiceHandle handle) noexcept {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < m_scheduledCount; ++i) {
        const EngineCommand& command = m_scheduled[i];
        if (handle != 0 && command.handle != handle) {
            m_scheduled[kept++] = command;
            continue;
        }
        // A voice that never started still hands its slot back to the UI thread.
        if (command.type == EngineCommand::Type::play) {
            const std::uint32_t slot = voiceSlotOf(command.handle);
            if (slot < kMaxVoices) {
                VoiceHandle expected = command.handle;
                m_live[slot].compare_exchange_strong(expected, 0);
            }
            m_retired.push(command.handle);
        }
    }
    m_scheduledCount = kept;
}

std::uint64_t Mixer::followedPosition(const EngineCommand& play) const noexcept {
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
            if (ended.handle != play.follow || ended.length == 0) continue;
            // Where the loop would be had it played on.
            position = (ended.position + (now - ended.frame)) % ended.length;
            length = ended.length;
        }
    }
    if (length == 0) return 0;
    const double fraction = static_cast<double>(position % length) / static_cast<double>(length);
    return static_cast<std::uint64_t>(fraction * static_cast<double>(newLength));
}

void Mixer::apply(const EngineCommand& command) noexcept {
    using Type = EngineCommand::Type;
    if (command.type == Type::setGlobalVolume) {
        m_globalVolume.rampTo(command.value, declickFrames());
        return;
    }
    if (command.type == Type::stopAll) {
        dropScheduled(0);
        for (std::uint32_t slot = 0; slot < kMaxVoices; ++slot)
            if (m_voices[slot].active()) retire(slot);
        return;
    }
    // A stop also takes back whatever was still waiting for its frame, a start included.
    if (command.type == Type::stop) dropScheduled(command.handle);
    const std::uint32_t slot = voiceSlotOf(command.handle);
    if (slot >= kMaxVoices) return;
    Voice& voice = m_voices[slot];
    if (command.type == Type::play) {
        if (voice.active()) retire(slot);  // not expected: the UI reuses a slot only once retired
        voice.start(command, sampleRate(), followedPosition(command));
        return;
    }
    if (voice.handle() != command.handle) return;  // the voice ended before the command arrived
    switch (command.type) {
        case Type::stop:
            retire(slot);
            break;
        case Type::setVolume:
            voice.setVolume(command.value, declickFrames());
            break;
        case Type::fadeVolume:
            voice.fadeVolume(command.value, command.frames);
            break;
        case Type::setPan:
            // Side gains only: the voice stays on the pair it has or is moving to.
            voice.setRoute(voice.targetPair(), command.left, command.right, declickFrames());
            break;
        case Type::setMix:
            voice.setVolume(command.value, declickFrames());
            voice.setRoute(command.pair, command.left, command.right, declickFrames());
            break;
        case Type::setFilters:
            voice.setFilters(command.filters);
            break;
        case Type::setPause:
            voice.setPaused(command.flag, declickFrames());
            break;
        case Type::scheduleStop:
            voice.scheduleStop(command.frames);
            break;
        case Type::fadeOut:
            voice.fadeVolume(0.0, command.frames);
            voice.scheduleStop(command.frames);
            break;
        case Type::setFilterAttribute:
            voice.setFilterAttribute(command.filterSlot, command.attribute,
                                     static_cast<float>(command.value));
            break;
        default:
            break;
    }
}

void Mixer::retire(std::uint32_t slot) noexcept {
    const VoiceHandle handle = m_voices[slot].handle();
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
    publishTiming(m_framesRendered.load(std::memory_order_relaxed), timing);
    applyPendingCommands();
    const std::uint32_t channels = outputChannels();
    while (frames > 0) {
        // A command waiting for a frame inside this block splits the block there, so it takes
        // effect on exactly that frame.
        const std::uint64_t position = m_framesRendered.load(std::memory_order_relaxed);
        applyDue(position);
        const std::uint64_t untilScheduled = nextScheduledFrame() - position;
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
    const std::uint32_t pairCount = (channels + 1) / 2;
    std::array<float*, kMaxPairs> pairs{};
    for (std::uint32_t pair = 0; pair < pairCount; ++pair) pairs[pair] = m_pairBuffers[pair].data();
    renderChunk(pairs.data(), pairCount, frames);
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        float* outFrame = out + std::size_t{channels} * frame;
        for (std::uint32_t channel = 0; channel < channels; ++channel)
            outFrame[channel] = pairs[channel / 2][2 * frame + channel % 2];
    }
}

void Mixer::renderChunk(float* const* pairs, std::uint32_t pairCount,
                        std::uint32_t frames) noexcept {
    for (std::uint32_t pair = 0; pair < pairCount; ++pair)
        std::fill(pairs[pair], pairs[pair] + 2 * frames, 0.0f);
    for (std::uint32_t slot = 0; slot < kMaxVoices; ++slot) {
        Voice& voice = m_voices[slot];
        if (!voice.active()) continue;
        // A pair the device lacks (the stream reopened smaller) falls back to the first.
        float* mix = pairs[voice.pair() < pairCount ? voice.pair() : 0];
        if (!voice.render(mix, frames, m_scratch.data(), m_filterSignal.data(), m_filterDry.data()))
            retire(slot);
    }

    if (m_globalVolume.active()) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            const auto gain = static_cast<float>(m_globalVolume.next(i));
            for (std::uint32_t pair = 0; pair < pairCount; ++pair) {
                pairs[pair][2 * i] *= gain;
                pairs[pair][2 * i + 1] *= gain;
            }
        }
        m_globalVolume.advance(frames);
    } else if (m_globalVolume.current() != 1.0) {
        const auto gain = static_cast<float>(m_globalVolume.current());
        for (std::uint32_t pair = 0; pair < pairCount; ++pair)
            for (std::uint32_t i = 0; i < 2 * frames; ++i) pairs[pair][i] *= gain;
    }

    const std::uint64_t firstFrame = m_framesRendered.load(std::memory_order_relaxed);
    const RenderBlock block{pairs[0], frames, firstFrame, sampleRate(), pairs, pairCount};
    for (auto& slot : m_sources)
        if (AudioSource* source = slot.load(std::memory_order_acquire)) source->renderAdd(block);
    m_framesRendered.store(firstFrame + frames, std::memory_order_release);
}

void Mixer::publishTiming(std::uint64_t firstFrame, const RenderTiming& timing) noexcept {
    const std::uint32_t sequence = m_timingSequence.load(std::memory_order_relaxed);
    m_timingSequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    m_timingFirstFrame.store(firstFrame, std::memory_order_relaxed);
    m_timingDelaySeconds.store(timing.outputDelaySeconds, std::memory_order_relaxed);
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
        if (before & 1u) continue;
        anchor.firstFrame = m_timingFirstFrame.load(std::memory_order_relaxed);
        anchor.delayNs = static_cast<std::int64_t>(
            std::llround(m_timingDelaySeconds.load(std::memory_order_relaxed) * 1e9));
        anchor.renderedNs = m_timingStampNs.load(std::memory_order_relaxed);
        anchor.realTime = m_timingRealTime.load(std::memory_order_relaxed);
        anchor.block = m_timingBlock.load(std::memory_order_relaxed);
        anchor.stream = m_timingStream.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_timingSequence.load(std::memory_order_relaxed) == before) break;
    }
    anchor.sampleRate = sampleRate();
    return anchor;
}

std::uint64_t Mixer::heardFramePosition() const noexcept {
    const OutputAnchor anchor = outputAnchor();
    const std::uint64_t rendered = framesRendered();
    if (!anchor.realTime) return rendered;
    const double elapsed =
        static_cast<double>(steadyNanoseconds() - anchor.renderedNs - anchor.delayNs) * 1e-9;
    const double position = static_cast<double>(anchor.firstFrame) + elapsed * sampleRate();
    if (position <= 0.0) return 0;
    return std::min(rendered, static_cast<std::uint64_t>(position));
}

}  // namespace velmora
