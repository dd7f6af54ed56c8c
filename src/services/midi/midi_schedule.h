#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora {

// One queued send of MidiOutput, or a piece of one that did not fit: whole MIDI messages, when
// they go out (steady clock, ns), and what they belong to. Plain data, copied through a
// lock-free queue.
struct MidiRecord {
    static constexpr std::size_t kMaxBytes = 12;  // a bank select and program change with room

    std::int64_t whenNs = 0;
    std::uint64_t order = 0;       // the queue's order: equal moments go out in it
    std::uint32_t generation = 0;  // of the lane when queued; a cancel moves the lane on
    std::uint8_t lane = 0;
    std::uint8_t size = 0;
    // Which piece of its send, of how many: a send is taken in, sent or dropped whole.
    std::uint8_t piece = 0;
    std::uint8_t pieces = 1;
    std::array<std::uint8_t, kMaxBytes> bytes{};
};

// The sending thread's waiting records, earliest first: by moment, then by queue order, so
// records for one moment keep the order they were queued in. Fixed room; never allocates.
//
// Threads: one at a time (MidiOutput's sending thread).
class MidiSchedule {
  public:
    static constexpr std::size_t kCapacity = 1024;

    // False, and nothing kept, when full.
    bool insert(const MidiRecord& record) noexcept;
    bool empty() const noexcept { return m_count == 0; }
    bool full() const noexcept { return m_count == kCapacity; }
    std::size_t size() const noexcept { return m_count; }
    // The earliest record; only when not empty.
    const MidiRecord& earliest() const noexcept { return m_records[m_count - 1]; }
    void popEarliest() noexcept { --m_count; }
    // Drops every record `stale` says is taken back, keeping the others' order.
    template <typename Stale>
    void dropIf(Stale stale) noexcept {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_count; ++i)
            if (!stale(m_records[i])) m_records[kept++] = m_records[i];
        m_count = kept;
    }

  private:
    // Latest first, so taking the earliest is a step of the count.
    std::array<MidiRecord, kCapacity> m_records{};
    std::size_t m_count = 0;
};

}  // namespace velmora
