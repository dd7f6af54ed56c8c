#include "services/midi/midi_schedule.h"

#include <algorithm>

namespace velmora {

bool MidiSchedule::insert(const MidiRecord& record) noexcept {
    if (full()) return false;
    const auto later = [](const MidiRecord& a, const MidiRecord& b) {
        return a.whenNs != b.whenNs ? a.whenNs > b.whenNs : a.order > b.order;
    };
    const auto begin = m_records.begin();
    const auto end = begin + static_cast<std::ptrdiff_t>(m_count);
    // Past every record that goes out after it: those stay nearer the front.
    const auto at = std::lower_bound(begin, end, record, later);
    std::move_backward(at, end, end + 1);
    *at = record;
    ++m_count;
    return true;
}

}  // namespace velmora
