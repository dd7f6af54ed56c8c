// How the remote shares its connections when someone tries to take them all.
#include <gtest/gtest.h>

#include "remote/connection_slots.h"
#include "remote/refusal_log.h"
#include "support/session/log_capture.h"

namespace velmora::test {
namespace {

using Kind = ConnectionSlots::Kind;
const auto kStart = ConnectionSlots::Clock::now();

QString stranger(int n) {
    return QStringLiteral("10.0.0.%1").arg(n);
}

TEST(ConnectionSlots, CapsStrangersAndGivesTheirPlacesFairlyAndToPhonesFirst) {
    ConnectionSlots places(6, 3);
    const QString phone = QStringLiteral("10.0.1.1");
    // One stranger fills its own share, no more.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(places.open(stranger(1), kStart).id);
    const ConnectionSlots::Opening fourth = places.open(stranger(1), kStart);
    EXPECT_FALSE(fourth.id);
    EXPECT_TRUE(fourth.perAddressFull);
    // Two more strangers fill the rest.
    const auto second = places.open(stranger(2), kStart).id;
    ASSERT_TRUE(second);
    ASSERT_TRUE(places.open(stranger(2), kStart).id);
    ASSERT_TRUE(places.open(stranger(3), kStart).id);
    EXPECT_EQ(places.count(), 6);
    // Full (holding 3, 2, 1): a newcomer takes the oldest place of the address holding most...
    const ConnectionSlots::Opening fair = places.open(stranger(4), kStart);
    ASSERT_TRUE(fair.id && fair.evicted);
    EXPECT_EQ(*fair.evicted, 1U) << "the first slot of the busiest stranger";
    EXPECT_EQ(places.countOf(stranger(1)), 2);
    // ...if it holds more than the newcomer does: 2, 2, 1, 1 now.
    const ConnectionSlots::Opening evens = places.open(stranger(3), kStart);
    ASSERT_TRUE(evens.id && evens.evicted);
    EXPECT_EQ(*evens.evicted, 2U) << "between two holding 2, the older slot";
    // 1, 2, 2, 1: one holding as much as any other gets nothing.
    EXPECT_FALSE(places.open(stranger(2), kStart).id);
    EXPECT_FALSE(places.open(stranger(3), kStart).id);

    // A phone that showed the token takes a stranger's place, even from one holding a single
    // slot; its admitted socket is never taken, and no stranger takes a phone's place.
    places.trust(phone, kStart);
    const ConnectionSlots::Opening page = places.open(phone, kStart);
    ASSERT_TRUE(page.id && page.evicted);
    const ConnectionSlots::Opening live = places.open(phone, kStart);
    ASSERT_TRUE(live.id && live.evicted);
    places.setKind(*live.id, Kind::admittedSocket);
    EXPECT_EQ(places.admittedCount(), 1);
    for (int i = 0; i < 20; ++i) {
        const ConnectionSlots::Opening attempt = places.open(stranger(10 + i), kStart);
        if (attempt.evicted) {
            EXPECT_NE(*attempt.evicted, *page.id);
            EXPECT_NE(*attempt.evicted, *live.id);
        }
    }
    EXPECT_EQ(places.countOf(phone), 2);
    // A trusted address has no cap of its own, only the total.
    for (int i = 0; i < 10; ++i) places.open(phone, kStart);
    EXPECT_EQ(places.countOf(phone), 6);
    EXPECT_EQ(places.count(), 6);

    // Trust lasts a while after the token was last shown, and ends with a new token.
    EXPECT_TRUE(places.trusted(phone, kStart + ConnectionSlots::kTrustTime / 2));
    EXPECT_FALSE(places.trusted(phone, kStart + ConnectionSlots::kTrustTime));
    places.forgetTrust();
    EXPECT_FALSE(places.trusted(phone, kStart));
}

TEST(ConnectionSlots, CountsTheSocketsWaitingForTheTokenPerAddress) {
    ConnectionSlots places(64, 8);
    const auto a = places.open(stranger(1), kStart).id;
    const auto b = places.open(stranger(1), kStart).id;
    const auto c = places.open(stranger(1), kStart).id;
    places.open(stranger(2), kStart);
    places.setKind(*a, Kind::upgrading);
    places.setKind(*b, Kind::waitingSocket);
    places.setKind(*c, Kind::admittedSocket);
    EXPECT_EQ(places.waitingOf(stranger(1)), 2);
    EXPECT_EQ(places.waitingOf(stranger(2)), 0);
    EXPECT_EQ(places.admittedCount(), 1);
    places.close(*b);
    places.close(*b);
    EXPECT_EQ(places.waitingOf(stranger(1)), 1);
    EXPECT_EQ(places.countOf(stranger(1)), 2);
    EXPECT_EQ(places.count(), 3);
}

TEST(RefusalLog, WritesOneLinePerAddressAMinuteSayingHowManyItStandsFor) {
    LogCapture log;
    RefusalLog refusals;
    const auto start = RefusalLog::Clock::now();
    refusals.refused(QStringLiteral("10.0.0.2"), "forbidden", start);
    // 700 refusals, one every 100 ms.
    for (int i = 0; i < 700; ++i)
        refusals.refused(QStringLiteral("10.0.0.1"), "too many requests",
                         start + std::chrono::milliseconds(i * 100));
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("[Remote] Refused 10.0.0.2: forbidden"));
    EXPECT_EQ(lines[1], QStringLiteral("[Remote] Refused 10.0.0.1: too many requests"));
    // The 601st, a minute after the first, stands for the 599 between them.
    EXPECT_EQ(lines[2], QStringLiteral("[Remote] Refused 10.0.0.1: too many requests (and 599 "
                                       "more since the last line)"));
}

}  // namespace
}  // namespace velmora::test
