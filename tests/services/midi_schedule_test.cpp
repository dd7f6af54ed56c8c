/*
 * Puts records into a schedule and takes them out again to check their order, the limit on their
 * number and the removal of chosen ones. A record is placed by its moment first and by its queue
 * number second, so equal moments keep the order in which they were queued. Reading the earliest
 * record and removing it are separate calls, made in that order.
 */
#include "services/midi/midi_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

struct Queued {
    std::int64_t whenNs;
    std::uint64_t order;
};

// Empties the schedule it is given. The order number is read before the pop, because popping
// removes that record.
std::vector<std::uint64_t> drained(MidiSchedule& schedule) {
    std::vector<std::uint64_t> orders;
    while (!schedule.empty()) {
        orders.push_back(schedule.earliest().order);
        schedule.popEarliest();
    }
    return orders;
}

// Records come out by moment and, for one moment, in the order they were queued, however they
// were taken in.
TEST(MidiScheduleTest, EarliestFirstAndEqualMomentsInQueueOrder) {
    struct Case {
        const char* name;
        std::vector<Queued> takenIn;
        std::vector<std::uint64_t> out;
    };
    // In the fourth row order 3 leads with moment 1, then 0, 2 and 4 share moment 5, and order 1
    // comes last with moment 9.
    const Case cases[] = {
        {"in order", {{10, 0}, {20, 1}, {30, 2}}, {0, 1, 2}},
        {"reversed", {{30, 0}, {20, 1}, {10, 2}}, {2, 1, 0}},
        {"one moment", {{5, 0}, {5, 1}, {5, 2}, {5, 3}}, {0, 1, 2, 3}},
        {"a later moment between equal ones",
         {{5, 0}, {9, 1}, {5, 2}, {1, 3}, {5, 4}},
         {3, 0, 2, 4, 1}},
        {"a past moment queued last", {{100, 0}, {100, 1}, {-7, 2}}, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiSchedule schedule;
        for (const Queued& queued : c.takenIn) {
            MidiRecord record;
            record.whenNs = queued.whenNs;
            record.order = queued.order;
            ASSERT_TRUE(schedule.insert(record));
        }
        EXPECT_EQ(drained(schedule), c.out);
    }
}

TEST(MidiScheduleTest, AFullScheduleRefusesAndDroppingKeepsTheOthersInOrder) {
    MidiSchedule schedule;
    MidiRecord record;
    // Seven moments over the whole capacity give many ties: orders 0, 7 and 14 all fall on moment
    // 0.
    for (std::uint64_t order = 0; order < MidiSchedule::kCapacity; ++order) {
        record.whenNs = static_cast<std::int64_t>(order % 7);
        record.order = order;
        record.lane = static_cast<std::uint8_t>(order % 2);
        ASSERT_TRUE(schedule.insert(record));
    }
    // This record would be the very earliest, yet a full schedule refuses it instead of pushing a
    // later one out.
    record.whenNs = -1;
    record.order = MidiSchedule::kCapacity;
    EXPECT_FALSE(schedule.insert(record));
    EXPECT_EQ(schedule.size(), MidiSchedule::kCapacity);

    // Lanes alternate between 0 and 1, so this removes every second record, from the middle of the
    // order as well as its ends. At moment 0, for example, order 7 goes while 0 and 14 stay.
    schedule.dropIf([](const MidiRecord& r) { return r.lane == 1; });
    EXPECT_EQ(schedule.size(), MidiSchedule::kCapacity / 2);
    // Starts below the smallest queued moment, 0, so the first record passes the comparison.
    std::int64_t lastWhen = -1;
    std::uint64_t lastOrder = 0;
    while (!schedule.empty()) {
        const MidiRecord& next = schedule.earliest();
        EXPECT_EQ(next.lane, 0);
        EXPECT_TRUE(next.whenNs > lastWhen || (next.whenNs == lastWhen && next.order > lastOrder))
            << next.whenNs << "/" << next.order << " after " << lastWhen << "/" << lastOrder;
        // Copied before the pop, since `next` may no longer refer to this record afterwards.
        lastWhen = next.whenNs;
        lastOrder = next.order;
        schedule.popEarliest();
    }
}

}  // namespace
}  // namespace velmora
