#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora {

// Grows without zeroing: decoders and converters overwrite every new sample anyway, and
// clearing tens of megabytes first would cost as much as the copy that follows.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

    template <typename U>
    void construct(U* place) noexcept {
        if constexpr (!std::is_trivially_default_constructible_v<U>)
            ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

// Interleaved stereo float. resize() leaves new samples undefined; assign() to clear.
using SampleBuffer = std::vector<float, UninitializedAllocator<float>>;

// A whole sound in memory: interleaved stereo float at `sampleRate`. Immutable once handed to
// the engine; the audio thread reads it without locks, so it must outlive every voice using it.
struct DecodedAudio {
    SampleBuffer samples;  // frames() * 2 values, left then right
    std::uint32_t sampleRate = 0;

    std::uint64_t frames() const { return samples.size() / 2; }
};

}  // namespace velmora
