/*
 * Lends timelines by pointer and reuses them: a slot stays out from lay until its pointer is
 * popped off the return queue.
 */
#include "audio/click_map_pool.h"

#include <algorithm>

namespace velmora {

ClickMapPool::ClickMapPool() = default;

ClickMapPool::~ClickMapPool() = default;

const ClickMapTimeline* ClickMapPool::lay(std::span<const ClickMapSection> sections,
                                          std::uint32_t rate) {
    // Done first, so a map already given back is reused before the pool grows.
    collectReturned();
    auto free = std::find_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return !s.out; });
    if (free == m_slots.end()) {
        // Growing the vector may move the slots, but each timeline stays put on the heap, so
        // pointers already lent remain valid.
        m_slots.push_back(Slot{std::make_unique<ClickMapTimeline>(), false});
        free = m_slots.end() - 1;
    }
    *free->map = ClickMapTimeline(sections, rate, 0);
    free->out = true;
    return free->map.get();
}

void ClickMapPool::collectReturned() {
    const ClickMapTimeline* map = nullptr;
    while (m_returned.pop(map)) {
        for (Slot& slot : m_slots)
            if (slot.map.get() == map) slot.out = false;
    }
}

// A map given back still counts here until collectReturned has popped it.
std::size_t ClickMapPool::slotsOut() const {
    return static_cast<std::size_t>(
        std::count_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.out; }));
}

void ClickMapPool::giveBack(const ClickMapTimeline* map) noexcept {
    // Room was checked before the command was taken in.
    m_returned.push(map);
}

}  // namespace velmora
