/*
 * Mixes one playing sound into an interleaved stereo buffer, block by block, with gains that glide
 * instead of jumping. render() cuts the block at a scheduled stop, copies source frames into
 * scratch, runs the filters on them there and adds the result to the mix, then lets a pending
 * route change take effect. Between blocks the volume, fade and route setters only set ramps,
 * flags and the pending route; mixInto() reads the three ramps and picks its loop by how many are
 * moving. start() has to come before render(), which reads the sound through m_audio.
 */
#include "voice.h"

#include <algorithm>
#include <cstring>

#include "simd_kernel.h"

namespace velmora {
namespace {

using FourFrames = float __attribute__((vector_size(32)));

// mix[0..7] += source[0..7] * gain. Written out rather than as a function taking or returning
// the vector, whose calling convention differs with and without AVX.
#define VELMORA_MIX_FOUR_FRAMES(mix, source, gain)   \
    do {                                             \
        FourFrames mixed, added;                     \
        std::memcpy(&mixed, (mix), sizeof mixed);    \
        std::memcpy(&added, (source), sizeof added); \
        mixed += added * (gain);                     \
        std::memcpy((mix), &mixed, sizeof mixed);    \
    } while (false)

// Four stereo frames fill one eight-float vector, and up to three left over are mixed singly. With
// 10 frames, two vector steps cover frames 0 to 7 and the second loop takes 8 and 9.
VELMORA_SIMD_KERNEL void mixSteadyGains(float* mix, const float* source, std::uint32_t frames,
                                        float left, float right) noexcept {
    const FourFrames gain = {left, right, left, right, left, right, left, right};
    std::uint32_t i = 0;
    for (; i + 4 <= frames; i += 4) VELMORA_MIX_FOUR_FRAMES(mix + 2 * i, source + 2 * i, gain);
    for (; i < frames; ++i) {
        mix[2 * i] += source[2 * i] * left;
        mix[2 * i + 1] += source[2 * i + 1] * right;
    }
}

// Counting down to the ramp's last frame, which gets `endLeft` and `endRight` exactly.
VELMORA_SIMD_KERNEL void mixRampGains(float* mix, const float* source, std::uint32_t frames,
                                      std::uint32_t framesToEnd, float endLeft, float endRight,
                                      float slopeLeft, float slopeRight) noexcept {
    const FourFrames endGain = {endLeft, endRight, endLeft, endRight,
                                endLeft, endRight, endLeft, endRight};
    const FourFrames slopeGain = {slopeLeft, slopeRight, slopeLeft, slopeRight,
                                  slopeLeft, slopeRight, slopeLeft, slopeRight};
    const auto first = static_cast<float>(framesToEnd);
    // Each pair of lanes holds how far its frame lies before the ramp's last one. With framesToEnd
    // 5 and 6 frames, the vector step uses 5, 4, 3, 2 and the loop below 1 and 0. Whole numbers up
    // to 2^24 are exact in float, so subtracting 4 per step does not drift.
    FourFrames toEnd = {first,        first,        first - 1.0f, first - 1.0f,
                        first - 2.0f, first - 2.0f, first - 3.0f, first - 3.0f};
    const FourFrames four = {4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f};
    std::uint32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const FourFrames gain = endGain - slopeGain * toEnd;
        VELMORA_MIX_FOUR_FRAMES(mix + 2 * i, source + 2 * i, gain);
        toEnd -= four;
    }
    for (; i < frames; ++i) {
        // The subtraction is unsigned: it cannot wrap because the caller passes at most
        // framesToEnd + 1 frames.
        const float k = static_cast<float>(framesToEnd - i);
        mix[2 * i] += source[2 * i] * (endLeft - slopeLeft * k);
        mix[2 * i + 1] += source[2 * i + 1] * (endRight - slopeRight * k);
    }
}

#undef VELMORA_MIX_FOUR_FRAMES

}  // namespace

// clear() leaves most fields as they were, so the state of the previous sound is replaced here.
// m_pendingRoute may stay stale, as it is read only while m_moving is set.
void Voice::start(const engine_command::Play& play, double sampleRate,
                  std::uint64_t startFrame) noexcept {
    m_handle = play.handle;
    m_audio = play.audio;
    const std::uint64_t frames = length();
    // Wraps for one-shot sounds too: start frame 2500 in a 1000-frame sound becomes 500. An empty
    // sound takes 0, because a remainder by zero is undefined.
    m_position = frames > 0 ? startFrame % frames : 0;
    m_looping = play.looping;
    m_heard = false;
    m_stopIn = -1;
    m_volume.set(play.fadeInFrames > 0 ? 0.0 : play.volume);
    m_volume.rampTo(play.volume, play.fadeInFrames);
    m_swelling = play.fadeInFrames > 0;
    m_left.set(play.left);
    m_right.set(play.right);
    m_pair = play.pair;
    m_moving = false;
    m_filters.reset(play.filters, sampleRate);
}

// During a fade-in of 48000 frames, a change after 12000 reaches the new volume over the remaining
// 36000. The swell is tested before m_heard, so a change made before the first block keeps the
// fade-in as well.
void Voice::setVolume(double volume, std::uint32_t declickFrames) noexcept {
    // A fader touched during a swell must not cut it short: the rise keeps its end frame.
    if (m_swelling && m_volume.active()) {
        m_volume.rampTo(volume, m_volume.remaining());
        return;
    }
    m_volume.rampTo(volume, m_heard ? declickFrames : 0);
}

// Clearing the flag lets a later setVolume() replace this fade over its own declick length instead
// of stretching to the fade's end.
void Voice::fadeVolume(double target, std::uint32_t frames) noexcept {
    m_swelling = false;
    m_volume.rampTo(target, frames);
}

void Voice::setPan(double left, double right, std::uint32_t declickFrames) noexcept {
    m_left.rampTo(left, m_heard ? declickFrames : 0);
    m_right.rampTo(right, m_heard ? declickFrames : 0);
}

// While a move is under way m_pair is still the old pair, so asking for that pair again cancels
// the move and glides back up. Asking for a third pair only replaces the pending route: going from
// 0 to 1 and then 2 ends on 2 without ever sounding on 1.
void Voice::setRoute(std::uint32_t pair, double left, double right,
                     std::uint32_t declickFrames) noexcept {
    if (pair == m_pair || !m_heard) {
        m_pair = pair;
        m_moving = false;
        setPan(left, right, declickFrames);
        return;
    }
    m_pendingRoute = {pair, left, right, declickFrames};
    if (!m_moving) setPan(0.0, 0.0, declickFrames);
    m_moving = true;
}

void Voice::settleRoute() noexcept {
    if (!m_moving || m_left.active() || m_right.active()) return;
    m_moving = false;
    m_pair = m_pendingRoute.pair;
    m_left.rampTo(m_pendingRoute.left, m_pendingRoute.declickFrames);
    m_right.rampTo(m_pendingRoute.right, m_pendingRoute.declickFrames);
}

// Hands on attribute values only, not filter types; the chain itself is set up in start().
void Voice::setFilters(const FilterChainSettings& settings) noexcept {
    for (int slot = 0; slot < settings.count; ++slot) {
        const FilterSettings& filter = settings.filters[static_cast<std::size_t>(slot)];
        for (int attribute = 0; attribute < FilterSettings::attributeCount(filter.type);
             ++attribute)
            m_filters.setAttribute(slot, attribute,
                                   filter.values[static_cast<std::size_t>(attribute)], m_heard);
    }
}

// The route settles after the block, so pair() holds for the whole of it. If the glide out ends
// mid-block, the rest is mixed at zero gain and the rise on the new pair begins with the next
// block.
bool Voice::render(float* mix, std::uint32_t frames, float* scratch, StereoDouble* signal,
                   StereoDouble* dry) noexcept {
    const bool continues = renderBlock(mix, frames, scratch, signal, dry);
    settleRoute();
    return continues;
}

bool Voice::renderBlock(float* mix, std::uint32_t frames, float* scratch, StereoDouble* signal,
                        StereoDouble* dry) noexcept {
    bool ends = false;
    std::uint32_t count = frames;
    // A stop in 600 frames with 256-frame blocks leaves 344, then 88, and the third block plays 88
    // frames and ends. A stop exactly at the block's edge ends in this block.
    if (m_stopIn >= 0 && m_stopIn <= static_cast<std::int64_t>(frames)) {
        count = static_cast<std::uint32_t>(m_stopIn);
        ends = true;
    }
    if (m_stopIn >= 0) m_stopIn -= count;

    if (count == 0) return !ends;

    const std::uint32_t produced = readSource(scratch, count);
    // A one-shot whose last frame just fills the block still continues; the next block reads 0
    // frames and ends it.
    if (produced < count) ends = true;  // a one-shot sound ran out
    if (!m_filters.empty()) m_filters.process(scratch, produced, signal, dry);
    mixInto(mix, scratch, produced);
    m_heard = true;
    return !ends;
}

std::uint32_t Voice::readSource(float* destination, std::uint32_t frames) noexcept {
    const std::uint64_t length = m_audio->frames();
    const float* source = m_audio->samples.data();
    std::uint32_t written = 0;
    while (written < frames) {
        // The wrap waits until more frames are wanted, so m_position can equal the length between
        // blocks. The length test keeps an empty looping sound from spinning here forever.
        if (m_position >= length) {
            if (!m_looping || length == 0) break;
            m_position = 0;
        }
        const auto chunk = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(frames - written, length - m_position));
        std::memcpy(destination + 2 * written, source + 2 * m_position, sizeof(float) * 2 * chunk);
        written += chunk;
        m_position += chunk;
    }
    return written;
}

// Works in stretches: with 512 frames and a single ramp that has 200 left, 200 are mixed along the
// ramp, then the next pass finds nothing moving and mixes 312 with steady gains.
void Voice::mixInto(float* mix, const float* source, std::uint32_t frames) noexcept {
    while (frames > 0) {
        LinearRamp* moving = nullptr;
        int movingCount = 0;
        for (LinearRamp* ramp : {&m_volume, &m_left, &m_right}) {
            if (!ramp->active()) continue;
            moving = ramp;
            ++movingCount;
        }
        if (movingCount == 0) {
            const StereoGains steady =
                gainsAt(m_volume.current(), m_left.current(), m_right.current());
            mixSteadyGains(mix, source, frames, steady.left, steady.right);
            return;
        }
        // Volume and a side moving together multiply into a curve, which one slope cannot follow.
        // Both sides gliding at once also take this path, for the rest of the block.
        if (movingCount > 1) {
            mixPerFrame(mix, source, frames);
            return;
        }
        // One gain moves, as in every fade: the gain of each side is a straight line, computed two
        // frames at a time without a division.
        const std::uint32_t count = std::min(frames, moving->remaining());
        const auto valueOf = [&](const LinearRamp& ramp, double movingValue) {
            return &ramp == moving ? movingValue : ramp.current();
        };
        const auto gainsWith = [&](double movingValue) {
            return gainsAt(valueOf(m_volume, movingValue), valueOf(m_left, movingValue),
                           valueOf(m_right, movingValue));
        };
        const StereoGains end = gainsWith(moving->target());
        const StereoGains slope = gainsWith(moving->slope());
        mixRampGains(mix, source, count, moving->remaining() - 1, end.left, end.right, slope.left,
                     slope.right);
        // Has to follow the mixing call, which needs remaining() as it stood at the stretch's
        // first frame.
        advanceRamps(count);
        mix += 2 * count;
        source += 2 * count;
        frames -= count;
    }
}

Voice::StereoGains Voice::gainsAt(double volume, double left, double right) noexcept {
    return {static_cast<float>(volume * left), static_cast<float>(volume * right)};
}

// next() is given the offset within the block, so the ramps are moved on once, after the loop.
void Voice::mixPerFrame(float* mix, const float* source, std::uint32_t frames) noexcept {
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double common = m_volume.next(i);
        mix[2 * i] += static_cast<float>(source[2 * i] * common * m_left.next(i));
        mix[2 * i + 1] += static_cast<float>(source[2 * i + 1] * common * m_right.next(i));
    }
    advanceRamps(frames);
}

// All three take the same count, so they stay on the same output frame.
void Voice::advanceRamps(std::uint32_t frames) noexcept {
    m_volume.advance(frames);
    m_left.advance(frames);
    m_right.advance(frames);
}

}  // namespace velmora
