// The remote against a hostile device on the stage network, on loopback: each attack from
// addresses of its own, bounded in bytes and time, while the program's stage clicks at 120 BPM
// on a card that keeps real time and the server lives on this, the UI, thread. Each test
// prints its rows of the table: what was tried, what it cost, what the phones got.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <future>
#include <memory>

#include "loopback_client.h"
#include "remote/remote_server.h"
#include "remote/remote_state.h"
#include "remote_attacks.h"
#include "resident_memory.h"
#include "services/setlist_storage.h"
#include "session/setlist_session.h"
#include "support/session/log_capture.h"
#include "support/session/temp_home.h"
#include "support/stage/paced_stage.h"

namespace velmora::test {
namespace {

constexpr int kWaitMs = 10000;
constexpr int kBpm = 120;
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::int64_t kMemoryGoal = 5 * 1024 * 1024;
// Under AddressSanitizer freed memory is held back in quarantine and the process's memory says
// nothing of the server's: there the server's own count is held to the goal instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryTells = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentMemoryTells = false;
#else
constexpr bool kResidentMemoryTells = true;
#endif
#else
constexpr bool kResidentMemoryTells = true;
#endif
constexpr qint64 kShortestWindowMs = 1100;

quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

double mebibytes(std::int64_t bytes) {
    return static_cast<double>(bytes) / static_cast<double>(kMiB);
}

void printRow(const std::string& attack, const std::string& measured) {
    std::printf("| %-62s | %s\n", attack.c_str(), measured.c_str());
}

class RemoteAttackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(SetlistStorage(store).save({SetlistSong{"a", "Alvorada", AppConfig{}, {}},
                                                SetlistSong{"b", "Brisa", AppConfig{}, {}}}));
        stage = std::make_unique<PacedStage>(store);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return stage->state.setlist().songs().size() == 2; }, kWaitMs));
        QObject::connect(&stage->generator, &ClickGeneratorCommands::clickRendered,
                         [this](int, quint64 frame) { clicks.push_back(frame); });
        stage->state.perform(stage_command::SetTempo{kBpm});
        stage->state.perform(stage_command::StartClick{});
        ASSERT_TRUE(QTest::qWaitFor([&] { return clicks.size() >= 2; }, kWaitMs));
        expectedInterval = stage->engine.sampleRate() * 60 / kBpm;
        token = RemoteToken::generate();
    }

    void TearDown() override {
        server.reset();
        stage.reset();
    }

    void startServer(const RemoteLimits& limits = {}) {
        server = std::make_unique<RemoteServer>(
            RemoteServer::Stage{[this] { return RemoteState::of(stage->state); },
                                [this](const StageCommand& command) -> std::optional<QString> {
                                    stage->state.perform(command);
                                    return std::nullopt;
                                }},
            limits);
        server->setToken(token);
        server->events().setGreeting([this] {
            return QJsonDocument(
                       QJsonObject{{QStringLiteral("type"), QStringLiteral("state")},
                                   {QStringLiteral("state"), RemoteState::of(stage->state)}})
                .toJson(QJsonDocument::Compact);
        });
        port = freePort();
        ASSERT_TRUE(server->start({QHostAddress::LocalHost}, port));
    }

    struct Served {
        qint64 ms = 0;                // how long the attack took
        qint64 longestPauseMs = 0;    // of this thread's event loop
        qint64 mostHeldBytes = 0;     // by the server, by its own count
        int mostConnections = 0;      // the server held at once
        std::vector<quint64> clicks;  // rendered while it ran, with the one before
    };
    // Runs `attack` on a thread of its own while this thread serves; what the attack returned,
    // and how the stage fared meanwhile.
    template <typename Attack>
    auto underAttack(Attack attack, Served& served) {
        const std::size_t firstClick = clicks.empty() ? 0 : clicks.size() - 1;
        served.mostHeldBytes = 0;
        served.mostConnections = 0;
        QElapsedTimer window;
        window.start();
        auto running = std::async(std::launch::async, attack);
        QEventLoop loop;
        QElapsedTimer sinceTick;
        QTimer ticks;
        ticks.setInterval(5);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            served.longestPauseMs = std::max(served.longestPauseMs, sinceTick.restart());
            served.mostHeldBytes = std::max(served.mostHeldBytes, server->heldBytes());
            served.mostConnections = std::max(served.mostConnections, server->connectionCount());
            if (running.wait_for(std::chrono::seconds(0)) == std::future_status::ready) loop.quit();
        });
        sinceTick.start();
        ticks.start();
        loop.exec();
        served.ms = window.elapsed();
        // At least two beats in every window, however soon the attack was over.
        const qint64 left = kShortestWindowMs - window.elapsed();
        if (left > 0) QTest::qWait(static_cast<int>(left));
        served.clicks.assign(clicks.begin() + static_cast<std::ptrdiff_t>(firstClick),
                             clicks.end());
        return running.get();
    }

    // The memory an attack cost, by the process's count and by the server's own.
    static void expectWithinGoal(std::int64_t residentGrowth, const Served& served) {
        if (kResidentMemoryTells) {
            EXPECT_LT(residentGrowth, kMemoryGoal);
        }
        EXPECT_LT(served.mostHeldBytes, kMemoryGoal);
    }

    // Every interval between the clicks `served` saw rendered is exactly one beat; printed.
    void expectExactClicks(const Served& served, const char* during) {
        std::string intervals;
        int exact = 0;
        for (std::size_t i = 1; i < served.clicks.size(); ++i) {
            const quint64 interval = served.clicks[i] - served.clicks[i - 1];
            intervals += (intervals.empty() ? "" : " ") + std::to_string(interval);
            exact += interval == expectedInterval ? 1 : 0;
            EXPECT_EQ(interval, expectedInterval) << during << ", click " << i;
        }
        std::printf(
            "  click during %s: %d of %zu intervals exactly %llu frames [%s]; longest "
            "pause of the UI thread %lld ms; %llu late blocks of the card\n",
            during, exact, served.clicks.size() - 1,
            static_cast<unsigned long long>(expectedInterval), intervals.c_str(),
            static_cast<long long>(served.longestPauseMs),
            static_cast<unsigned long long>(stage->card->underrunCount()));
        EXPECT_GE(served.clicks.size(), 2U) << during << ": the click went on";
    }

    TempHome home;
    PreferencesStore store;
    std::unique_ptr<PacedStage> stage;
    std::vector<quint64> clicks;
    quint64 expectedInterval = 0;
    RemoteToken token;
    std::unique_ptr<RemoteServer> server;
    quint16 port = 0;
};

std::string megabytes(std::int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", mebibytes(bytes));
    return text;
}

std::string serverHeld(qint64 bytes) {
    return "; the server's own count at most " + std::to_string(bytes / 1024) + " KB";
}

TEST_F(RemoteAttackTest, MemoryStaysBoundedWhateverIsSentAndTheClickStaysExact) {
    startServer();
    printRow("attack, without the token",
             kResidentMemoryTells ? "measured (growth of VmRSS)"
                                  : "measured (VmRSS holds the sanitizer's quarantine here: the "
                                    "goal is on the server's own count)");
    Served served;
    {
        ResidentMemory memory;
        const auto seen = underAttack(
            [p = port] { return attacks::floodBodies(p, 1, 4, 256 * kMiB, 8 * kMiB, 3000); },
            served);
        std::string statuses;
        std::uint64_t sent = 0;
        for (const auto& connection : seen) {
            statuses += std::to_string(connection.status) + " ";
            sent += connection.sent;
            EXPECT_EQ(connection.status, 413);
            EXPECT_TRUE(connection.closed);
        }
        printRow("4 connections from one address, each a 256 MB body (8 MB sent)",
                 megabytes(memory.peakGrowth()) + "; answers " + statuses + "; " +
                     std::to_string(sent / 1024) + " KB taken in all" +
                     serverHeld(served.mostHeldBytes));
        expectWithinGoal(memory.peakGrowth(), served);
    }
    expectExactClicks(served, "the body flood");
    {
        ResidentMemory memory;
        const auto seen = underAttack(
            [p = port] { return attacks::finishedBody(p, 2, 16 * kMiB, 2000); }, served);
        printRow("a finished 16 MB body, then the connection idles 2 s",
                 megabytes(memory.peakGrowth()) + " at most, " + megabytes(memory.growthNow()) +
                     " still held at the end; answer " + std::to_string(seen.status) + "; " +
                     std::to_string(seen.sent / 1024) + " KB taken" +
                     serverHeld(served.mostHeldBytes));
        expectWithinGoal(memory.peakGrowth(), served);
        EXPECT_EQ(seen.status, 413);
        expectWithinGoal(memory.growthNow(), served);
    }
    expectExactClicks(served, "the finished body");
    {
        ResidentMemory memory;
        const auto seen = underAttack(
            [p = port] { return attacks::endlessHeader(p, 3, 16 * kMiB, 3000); }, served);
        printRow("a 16 MB header", megabytes(memory.peakGrowth()) + "; answer " +
                                       std::to_string(seen.status) + "; " +
                                       std::to_string(seen.sent / 1024) + " KB taken" +
                                       serverHeld(served.mostHeldBytes));
        EXPECT_EQ(seen.status, 431);
        expectWithinGoal(memory.peakGrowth(), served);
    }
    expectExactClicks(served, "the endless header");
    {
        ResidentMemory memory;
        const auto seen = underAttack(
            [p = port] { return attacks::unreadPipeline(p, 4, 16 * kMiB, 3000); }, served);
        printRow("requests back to back whose answers are never read (16 MB)",
                 megabytes(memory.peakGrowth()) + "; " +
                     std::to_string(seen.sent / attacks::kPipelinedRequestBytes) +
                     " requests taken" + serverHeld(served.mostHeldBytes));
        expectWithinGoal(memory.peakGrowth(), served);
    }
    expectExactClicks(served, "the unread pipeline");
}

TEST_F(RemoteAttackTest, EveryPhoneGetsItsLiveSocketWhileStrangersHoldTheRest) {
    startServer();
    Served served;
    constexpr int kPhones = 20;
    // More than the connections there are, four waiting sockets each.
    constexpr int kStrangers = 24;
    const auto seen = underAttack(
        [p = port, t = std::string(token.hex().constData())] {
            return attacks::fillWebSocketSlots(p, 5, t, kStrangers, 8, 10.0, kPhones, 1000, 5000);
        },
        served);
    printRow("24 addresses keeping 8 WebSockets each without the token, re-opened",
             std::to_string(seen.phonesAdmitted) + " of " + std::to_string(seen.phones) +
                 " phones with the token admitted (slowest " +
                 std::to_string(seen.longestPhoneWaitMs) + " ms); " +
                 std::to_string(seen.strangerOpens) + " stranger opens, " +
                 std::to_string(seen.strangersHeard) + " told anything; the server held " +
                 std::to_string(served.mostConnections) + " connections at most");
    EXPECT_EQ(seen.phonesAdmitted, kPhones);
    EXPECT_EQ(seen.strangersHeard, 0);
    expectExactClicks(served, "the slot attack");
}

TEST_F(RemoteAttackTest, APhoneThatStopsReadingItsEventsIsLetGo) {
    startServer();
    // Admitted with the token, then reading nothing, its kernel buffer kept small.
    LoopbackClient phone(attacks::addressOf(9, 0), port, 2000, 4096);
    ASSERT_TRUE(phone.sendAll(
        webSocketOpening(port, "Authorization: Bearer " + std::string(token.hex()) + "\r\n")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            phone.receiveSome();
            return !firstServerText(phone.received()).empty();
        },
        kWaitMs));
    ASSERT_EQ(server->events().clients().size(), 1);
    // Events of 16 KB, far more than the kernel's buffers between the two take.
    const QByteArray event = R"({"type":"state","x":")" + QByteArray(16 * 1024, 'x') + "\"}";
    ResidentMemory memory;
    qint64 mostHeld = 0;
    int sent = 0;
    while (sent < 2000 && !server->events().clients().isEmpty()) {
        server->events().broadcast(event);
        ++sent;
        QCoreApplication::processEvents();
        mostHeld = std::max(mostHeld, server->heldBytes());
    }
    printRow("a phone with the token that stops reading its events (16 KB each)",
             "let go after " + std::to_string(sent) + " events; " + megabytes(memory.peakGrowth()) +
                 serverHeld(mostHeld));
    EXPECT_TRUE(server->events().clients().isEmpty());
    EXPECT_LT(mostHeld, kMemoryGoal);
}

TEST_F(RemoteAttackTest, IdleAndSlowConnectionsAreLetGo) {
    // The limits' behaviour, not their values, is what this measures: shorter ones.
    RemoteLimits limits;
    limits.requestTimeout = std::chrono::milliseconds(1000);
    limits.idleTimeout = std::chrono::milliseconds(1500);
    startServer(limits);
    Served served;
    const auto held = underAttack(
        [p = port, t = std::string(token.hex().constData())] {
            return attacks::holdConnections(p, 6, t, 20, 20, 10, 300, 3000);
        },
        served);
    printRow(
        "20 idle, 20 sending a header line every 0.3 s, 10 kept alive, 3 s (limits 1 s, 1.5 s)",
        "held at the end: " + std::to_string(held.idle) + " idle, " +
            std::to_string(held.slowHeader) + " slow, " + std::to_string(held.keptAlive) +
            " kept alive");
    EXPECT_EQ(held.idle, 0);
    EXPECT_EQ(held.slowHeader, 0);
    EXPECT_EQ(held.keptAlive, 0);
}

TEST_F(RemoteAttackTest, EveryAskIsAnsweredAndRefusalsAreLoggedSparingly) {
    startServer();
    LogCapture log;
    Served served;
    constexpr int kAddresses = 10;
    constexpr int kPerAddress = 50;
    const int answered = underAttack(
        [p = port] { return attacks::failHandshakes(p, 7, kAddresses, kPerAddress); }, served);
    const auto lines = static_cast<int>(log.lines().size());
    printRow("500 failed WebSocket handshakes from 10 addresses",
             std::to_string(lines) + " lines logged; " + std::to_string(answered) +
                 " answered, in " + std::to_string(served.ms) + " ms");
    EXPECT_LE(lines, kAddresses) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(answered, kAddresses * kPerAddress);

    constexpr int kUpgrades = 200;
    const int upgradesAnswered = underAttack(
        [p = port] { return attacks::malformedUpgrades(p, 8, kUpgrades, 3000); }, served);
    printRow(
        "`Upgrade: websocket` without `Connection: Upgrade`, 200 on one connection",
        std::to_string(upgradesAnswered) + " answered, in " + std::to_string(served.ms) + " ms");
    EXPECT_EQ(upgradesAnswered, kUpgrades);
}

}  // namespace
}  // namespace velmora::test
