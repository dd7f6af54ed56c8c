#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace velmora {

// Fixed-capacity queue between exactly one producer thread and one consumer thread. Neither side
// locks or allocates, so the audio callback may be either end. Items are copied in and out, so T
// should be small and trivially copyable.
template <typename T, std::size_t Capacity>
class LockFreeFifo {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0,
                  "capacity must be a power of two so the indices wrap with a mask");
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    static constexpr std::size_t kCapacity = Capacity;

    // Producer side. False (and nothing stored) when full.
    bool push(const T& item) noexcept {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail - m_head.load(std::memory_order_acquire) == Capacity) return false;
        m_items[tail & kMask] = item;
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Producer side: all `count` items, seen by the consumer together, or none (false) when
    // they do not all fit.
    bool pushAll(const T* items, std::size_t count) noexcept {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (Capacity - (tail - m_head.load(std::memory_order_acquire)) < count) return false;
        for (std::size_t i = 0; i < count; ++i) m_items[(tail + i) & kMask] = items[i];
        m_tail.store(tail + count, std::memory_order_release);
        return true;
    }

    // Producer side: slots that a push is sure to find (the consumer may free more meanwhile).
    std::size_t freeSpace() const noexcept {
        return Capacity -
               (m_tail.load(std::memory_order_relaxed) - m_head.load(std::memory_order_acquire));
    }

    // Consumer side: the oldest item without removing it, or nullptr when empty. Valid until pop.
    const T* front() const noexcept {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire)) return nullptr;
        return &m_items[head & kMask];
    }

    // Consumer side: drops the item front() returned. Only after a non-null front().
    void pop() noexcept {
        m_head.store(m_head.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    // Consumer side: moves the oldest item out. False when empty.
    bool pop(T& out) noexcept {
        const T* item = front();
        if (item == nullptr) return false;
        out = *item;
        pop();
        return true;
    }

  private:
    static constexpr std::size_t kMask = Capacity - 1;

    std::array<T, Capacity> m_items{};
    // Counters run freely and wrap with the mask; separate cache lines keep the two threads from
    // bouncing one line between cores.
    alignas(64) std::atomic<std::size_t> m_head{0};  // written by the consumer
    alignas(64) std::atomic<std::size_t> m_tail{0};  // written by the producer
};

}  // namespace velmora
