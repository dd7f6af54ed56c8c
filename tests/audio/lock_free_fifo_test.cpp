#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "audio/lock_free_fifo.h"

namespace velmora::test {
namespace {

// The counters run past the capacity many times over here, so a mask or full/empty test that
// only holds for the first lap shows up as a lost, repeated or reordered item.
TEST(LockFreeFifo, KeepsOrderAndRefusesWhenFullAcrossManyLaps) {
    LockFreeFifo<int, 4> fifo;
    int next = 0;
    int expected = 0;
    for (std::size_t fill : {1U, 4U, 3U, 4U, 2U, 4U, 1U, 4U, 3U}) {
        for (std::size_t i = 0; i < fill; ++i) ASSERT_TRUE(fifo.push(next++));
        EXPECT_EQ(fifo.freeSpace(), 4 - fill);
        if (fill == 4) {
            EXPECT_FALSE(fifo.push(-1));
        }
        int item = 0;
        while (fifo.pop(item)) EXPECT_EQ(item, expected++);
        EXPECT_EQ(fifo.freeSpace(), 4U);
    }
    // A refused push stored nothing: every number came out once and -1 never did.
    EXPECT_EQ(expected, next);
}

// A group goes in whole or not at all, also when it would wrap past the end of the storage.
TEST(LockFreeFifo, PushAllStoresAWholeGroupOrNothing) {
    LockFreeFifo<int, 4> fifo;
    const int group[] = {1, 2, 3};
    ASSERT_TRUE(fifo.push(0));
    ASSERT_TRUE(fifo.pushAll(group, 3));
    EXPECT_FALSE(fifo.pushAll(group, 1)) << "full";
    int item = 0;
    ASSERT_TRUE(fifo.pop(item));
    ASSERT_TRUE(fifo.pop(item));
    EXPECT_FALSE(fifo.pushAll(group, 3)) << "two free, three asked: nothing stored";
    EXPECT_EQ(fifo.freeSpace(), 2U);
    ASSERT_TRUE(fifo.pushAll(group, 2));
    std::vector<int> out;
    while (fifo.pop(item)) out.push_back(item);
    EXPECT_EQ(out, (std::vector<int>{2, 3, 1, 2}));
}

TEST(LockFreeFifo, FrontPeeksUntilPop) {
    LockFreeFifo<int, 2> fifo;
    EXPECT_EQ(fifo.front(), nullptr);
    fifo.push(7);
    fifo.push(8);
    ASSERT_NE(fifo.front(), nullptr);
    EXPECT_EQ(*fifo.front(), 7);
    EXPECT_EQ(*fifo.front(), 7);
    EXPECT_EQ(fifo.freeSpace(), 0U);
    fifo.pop();
    ASSERT_NE(fifo.front(), nullptr);
    EXPECT_EQ(*fifo.front(), 8);
    EXPECT_EQ(fifo.freeSpace(), 1U);
    fifo.pop();
    EXPECT_EQ(fifo.front(), nullptr);
}

// Each item carries its number twice; a consumer that could see the index move before the item
// was written would read a half-written pair or an old lap's item.
TEST(LockFreeFifo, TwoThreadsHandOverEveryItemInOrder) {
    struct Pair {
        std::uint64_t value;
        std::uint64_t check;
    };
    constexpr std::uint64_t kItems = 200000;
    LockFreeFifo<Pair, 64> fifo;
    std::thread producer([&fifo] {
        for (std::uint64_t n = 0; n < kItems; ++n) {
            while (!fifo.push(Pair{n, ~n})) std::this_thread::yield();
        }
    });
    std::vector<std::uint64_t> mismatches;
    std::uint64_t expected = 0;
    while (expected < kItems) {
        Pair item{};
        if (!fifo.pop(item)) {
            std::this_thread::yield();
            continue;
        }
        if (item.value != expected || item.check != ~expected) mismatches.push_back(expected);
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " items out of order or torn, first "
                                    << (mismatches.empty() ? 0 : mismatches.front());
    Pair rest{};
    EXPECT_FALSE(fifo.pop(rest));
}

}  // namespace
}  // namespace velmora::test
