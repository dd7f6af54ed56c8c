#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "audio/click_map_section.h"
#include "audio/click_map_timeline.h"
#include "audio/lock_free_fifo.h"

namespace velmora {

// The click maps on their way to the audio thread. A timeline is a few KB: too big for a
// command, and built with sections the audio thread must not copy out of a vector. The UI thread
// lays one out in a slot of its own, sends a pointer to it, and gets the slot back once the
// audio thread has taken its copy, so a handful of slots serve every song change.
//
// Threads: lay, collectReturned and slotsOut on the UI thread; hasRoomToReturn and giveBack on
// the audio thread.
class ClickMapPool {
  public:
    ClickMapPool();
    ~ClickMapPool();
    ClickMapPool(const ClickMapPool&) = delete;
    ClickMapPool& operator=(const ClickMapPool&) = delete;

    // UI thread. The map from its first section, at `rate` Hz, its first click on frame 0 (the
    // audio thread moves it onto its start). Allocates only while every slot is out.
    const ClickMapTimeline* lay(std::span<const ClickMapSection> sections, std::uint32_t rate);
    // UI thread: takes back the slots the audio thread is done with.
    void collectReturned();
    // UI thread: slots handed out and not yet back.
    std::size_t slotsOut() const;

    // Audio thread: whether a slot taken in now can be given back at once.
    bool hasRoomToReturn() const noexcept { return m_returned.freeSpace() > 0; }
    // Audio thread: done with `map`.
    void giveBack(const ClickMapTimeline* map) noexcept;

  private:
    // More than a musician can send between two callbacks; a full queue holds the command back.
    static constexpr std::size_t kReturnCapacity = 16;

    struct Slot {
        std::unique_ptr<ClickMapTimeline> map;
        bool out = false;
    };

    LockFreeFifo<const ClickMapTimeline*, kReturnCapacity> m_returned;
    std::vector<Slot> m_slots;  // UI thread only
};

}  // namespace velmora
